#pragma once
// One member typing in one conversation.

#include <QDateTime>
#include <QString>

namespace ostrel {

// `userId` is typing until `until`, in the thread of `threadTs` ("" for the conversation itself).
struct TypingEntry
{
    QString userId;
    QDateTime until;
    QString threadTs{};

    bool operator==(const TypingEntry&) const = default;
};

} // namespace ostrel
