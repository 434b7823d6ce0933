#pragma once
// A clip's transcript (key "clip-transcript-dialog-{id}"): the file name, then, fetched once when the
// dialog opens, a spinner while pending, "No transcript" on failure or when there is none, else the
// summary, the text and one row per caption with its start time. One action: "Close". Every text
// is shown as plain text.

#include "kavro_file.h"

#include <QCoroTask>
#include <QDialog>

class QVBoxLayout;

namespace ostrel {

class ClipTranscript;
class KavroApi;

class TranscriptDialog : public QDialog
{
    Q_OBJECT
public:
    TranscriptDialog(KavroApi* api, const KavroFile& file, QWidget* parent = nullptr);

    // Opens a dialog for `file` over `parent`; it deletes itself when closed.
    static TranscriptDialog* openFor(KavroApi* api, const KavroFile& file, QWidget* parent);

    // While the transcript is being fetched.
    [[nodiscard]] bool isLoading() const { return m_loading; }

private:
    QCoro::Task<> load(KavroApi* api, QString fileId);
    void showTranscript(const ClipTranscript& transcript);
    void showNone();

    QVBoxLayout* m_body;
    QWidget* m_spinner;
    bool m_loading = true;
};

} // namespace ostrel
