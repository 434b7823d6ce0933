#include "display_name.h"

namespace ostrel {

QString normalizeDisplayName(const QString& text)
{
    // simplified() trims and collapses every run of white space (Unicode included) to one space.
    return text.simplified();
}

bool isValidDisplayName(const QString& text)
{
    const QString name = normalizeDisplayName(text);
    if (name.isEmpty())
        return false;
    qsizetype codePoints = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // A surrogate pair is one code point; a lone surrogate counts as one as well.
        if (name.at(i).isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate())
            ++i;
        ++codePoints;
    }
    return codePoints <= kMaxDisplayNameCodePoints;
}

std::optional<QString> displayNameToSave(const std::optional<QString>& value)
{
    if (!value || !isValidDisplayName(*value))
        return std::nullopt;
    return normalizeDisplayName(*value);
}

QString displayNameSaveFailedText(const QString& detail)
{
    return QStringLiteral("Could not save your name%1 -- you can retry from your profile later.").arg(detail);
}

} // namespace ostrel
