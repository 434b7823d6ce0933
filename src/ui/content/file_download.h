#pragma once
// The file card's download: asks where to save (the file's own name by default), then downloads the
// file inside the app with the member's Authorization header, streaming it to a temporary file that
// replaces the chosen one only when every byte has arrived. The notices "Downloaded {name}" and
// "Download failed" show in the window of the view that asked, while it exists. No address that
// carries the token is built, shown, copied or logged.

#include <QString>

#include <functional>

class QWidget;

namespace ostrel {

class KavroApi;
class KavroFile;

class FileDownload
{
public:
    // Asks for the path to save to, starting from `suggestedPath`; empty when the member cancels.
    using SavePathPrompt = std::function<QString(QWidget* parent, const QString& suggestedPath)>;

    // Replaces the save dialog (tests give a path); an empty prompt puts the dialog back.
    static void setSavePathPrompt(SavePathPrompt prompt);

    // Starts the download of `file` for `view`. Nothing happens when the member cancels the dialog.
    static void start(QWidget* view, KavroApi* api, const KavroFile& file);

    // The file's name as a safe default: its last path part only, without control characters or
    // separators, never "." or ".." ("download" when nothing is left).
    [[nodiscard]] static QString safeFileName(const QString& name);
};

} // namespace ostrel
