#pragma once
// The three entities message text uses for the characters its markup reserves.

#include <QString>
#include <QStringView>

namespace ostrel {

// Replaces "&lt;" by "<", "&gt;" by ">" and "&amp;" by "&", each decoded once: "&amp;lt;" gives the
// text "&lt;", not "<". No other entity is known.
[[nodiscard]] QString decodeEntities(QStringView text);
void appendDecodedEntities(QString& out, QStringView text);

} // namespace ostrel
