#pragma once
// Rules for the display name a member picks when the server made one up.

#include <QString>
#include <optional>

namespace ostrel {

inline constexpr int kMaxDisplayNameCodePoints = 100;

// Unicode code points in `text`; a lone surrogate counts as one.
[[nodiscard]] qsizetype codePointCount(QStringView text);

// The first `limit` code points of `text`, never splitting a surrogate pair.
[[nodiscard]] QString truncateToCodePoints(const QString& text, qsizetype limit);

// Trims both ends and joins the words with single spaces.
[[nodiscard]] QString normalizeDisplayName(const QString& text);

// The normalised text is not empty and has at most 100 Unicode code points.
[[nodiscard]] bool isValidDisplayName(const QString& text);

// What the display-name prompt saves for the value it closed with: the normalised name, or none
// (no value, or an invalid one: dropped without a message).
[[nodiscard]] std::optional<QString> displayNameToSave(const std::optional<QString>& value);

// The notice when saving the name fails; `detail` is " ({code}, http {status})" for a refused
// request and empty otherwise.
[[nodiscard]] QString displayNameSaveFailedText(const QString& detail);

} // namespace ostrel
