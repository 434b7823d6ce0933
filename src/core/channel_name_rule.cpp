/*
 * Checks a proposed channel name by length, then character by character: "dev_2" passes, while
 * "Dev" and a name of 81 letters fail.
 */
#include "channel_name_rule.h"

#include <algorithm>

namespace ostrel {

bool isValidChannelName(QStringView name)
{
    if (name.isEmpty() || name.size() > 80)
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u'_';
    });
}

} // namespace ostrel
