#include "entity_decoding.h"

namespace ostrel {

// One left-to-right pass decodes the same as replacing "&lt;", then "&gt;", then "&amp;" throughout:
// each entity holds a single "&", at its start, so no two can overlap, and a replacement never
// forms a new entity with its neighbours.
void appendDecodedEntities(QString& out, QStringView text)
{
    qsizetype from = 0;
    for (qsizetype amp = text.indexOf(u'&'); amp >= 0; amp = text.indexOf(u'&', amp + 1)) {
        const QStringView rest = text.sliced(amp + 1);
        char16_t decoded = 0;
        qsizetype length = 0;
        if (rest.startsWith(u"lt;")) {
            decoded = u'<';
            length = 4;
        } else if (rest.startsWith(u"gt;")) {
            decoded = u'>';
            length = 4;
        } else if (rest.startsWith(u"amp;")) {
            decoded = u'&';
            length = 5;
        } else {
            continue;
        }
        out.append(text.sliced(from, amp - from));
        out.append(QChar(decoded));
        from = amp + length;
        amp = from - 1;
    }
    out.append(text.sliced(from));
}

QString decodeEntities(QStringView text)
{
    QString out;
    out.reserve(text.size());
    appendDecodedEntities(out, text);
    return out;
}

} // namespace ostrel
