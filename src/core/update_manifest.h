#pragma once
// The published version manifest and the outcome of checking it.

#include <QByteArray>
#include <QString>
#include <optional>

namespace ostrel {

// A valid "ostrel" entry of the manifest.
struct UpdateInfo
{
    QString version; // trimmed
};

// reached: the manifest was fetched and parsed; update: set when it names a newer version.
struct UpdateCheckResult
{
    bool reached = false;
    std::optional<UpdateInfo> update;
};

// The "ostrel" entry of a manifest body, or nothing when the body is not a JSON object with an
// "ostrel" object holding a non-blank "version" and an "installer" starting with "https://".
[[nodiscard]] std::optional<UpdateInfo> parseUpdateManifest(const QByteArray& body);

} // namespace ostrel
