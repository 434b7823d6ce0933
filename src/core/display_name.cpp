/*
 * Normalises, measures and cuts display names, counting code points instead of UTF-16 units so
 * that a character outside the basic plane counts once. Validation and saving both normalise
 * first, so the text that was measured is the text that gets saved.
 */
#include "display_name.h"

namespace ostrel {

QString normalizeDisplayName(const QString& text)
{
    // simplified() trims and collapses every run of white space (Unicode included) to one space.
    return text.simplified();
}

namespace {

// The UTF-16 length of the first `limit` code points of `text`.
qsizetype prefixUnits(QStringView text, qsizetype limit)
{
    // For "a", a surrogate pair and "b" with limit 2, i goes from 0 to 1 to 3, keeping the pair
    // whole. A limit of 0 or less returns 0.
    qsizetype i = 0;
    for (qsizetype points = 0; i < text.size() && points < limit; ++points) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        i += pair ? 2 : 1;
    }
    return i;
}

} // namespace

qsizetype codePointCount(QStringView text)
{
    qsizetype points = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++points) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    return points;
}

QString truncateToCodePoints(const QString& text, qsizetype limit)
{
    return text.left(prefixUnits(text, limit));
}

bool isValidDisplayName(const QString& text)
{
    // Surrounding or repeated spaces do not count towards the limit.
    const QString name = normalizeDisplayName(text);
    return !name.isEmpty() && codePointCount(name) <= kMaxDisplayNameCodePoints;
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
