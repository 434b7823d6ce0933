/*
 * Orders and filters the list of channels to browse, both without regard to letter case.
 */
#include "channel_browse_rules.h"

#include <algorithm>

namespace ostrel {

void sortBrowsedChannels(QList<Conversation>& channels)
{
    std::stable_sort(channels.begin(), channels.end(), [](const Conversation& a, const Conversation& b) {
        return a.name().toLower() < b.name().toLower();
    });
}

QList<Conversation> filterBrowsedChannels(const QList<Conversation>& channels, QStringView text)
{
    QString needle = text.trimmed().toString().toLower();
    // Only one "#" goes: "##dev" searches for "#dev", and a lone "#" leaves nothing to search for,
    // so the whole list comes back.
    if (needle.startsWith(u'#'))
        needle.remove(0, 1);
    if (needle.isEmpty())
        return channels;
    QList<Conversation> out;
    for (const Conversation& c : channels) {
        if (c.name().contains(needle, Qt::CaseInsensitive) || c.topic().contains(needle, Qt::CaseInsensitive))
            out.append(c);
    }
    return out;
}

} // namespace ostrel
