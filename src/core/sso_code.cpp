#include "sso_code.h"

#include <QRegularExpression>

namespace ostrel {

QString normalizeSsoCode(const QString& text)
{
    return text.trimmed().toUpper();
}

bool isValidSsoCode(const QString& text)
{
    // Anchored with \A...\z: a plain "$" would also accept a trailing newline.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"[A-Z2-9]{8}"));
    return pattern.match(text).hasMatch();
}

} // namespace ostrel
