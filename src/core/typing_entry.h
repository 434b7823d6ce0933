#pragma once
// One member typing in one conversation.

#include <QDateTime>
#include <QString>

namespace ostrel {

// `userId` is typing until `until`.
struct TypingEntry
{
    QString userId;
    QDateTime until;

    bool operator==(const TypingEntry&) const = default;
};

} // namespace ostrel
