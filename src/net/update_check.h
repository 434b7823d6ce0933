#pragma once
// Asks the download server whether a newer OSTREL exists. Fail-open: every failure is logged to
// the debug console and reads as "not reached", never as an error.

#include "update_manifest.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <chrono>

namespace ostrel {

struct UpdateCheckSettings
{
    // Must be https; anything else fails the check without a request.
    QUrl manifestUrl;
    // The version compiled into this build.
    QString runningVersion = QStringLiteral("0.0.0");
    // The whole fetch, from request to the last byte of the answer.
    std::chrono::milliseconds timeLimit{10000};
};

// The process-wide settings; main() installs the manifest URL and version the build names.
[[nodiscard]] UpdateCheckSettings updateCheckSettings();
void setUpdateCheckSettings(const UpdateCheckSettings& settings);

// Fetches the manifest with a network manager of its own (gone when the check ends) and compares
// its version with the running one. Never throws.
[[nodiscard]] QCoro::Task<UpdateCheckResult> checkForUpdate(UpdateCheckSettings settings);
[[nodiscard]] QCoro::Task<UpdateCheckResult> checkForUpdate();

} // namespace ostrel
