// AppState around threads: whether the open thread failed to load, and who is typing in it.

#include "app_state.h"

namespace ostrel {

// A recorded failure counts only while the thread it names is open, so one left over from another
// thread reads as false.
bool AppState::threadLoadFailed() const
{
    return m_threadLoadFailure && _isThreadOpen(m_threadLoadFailure->first, m_threadLoadFailure->second);
}

QStringList AppState::typingInThread(const QString& conversationId, const QString& threadTs) const
{
    QStringList names;
    // An empty threadTs marks typing in the conversation itself, so without this exit an empty
    // argument would match those entries.
    if (threadTs.isEmpty())
        return names;
    const QDateTime now = _now();
    for (const TypingEntry& entry : m_data.typing.value(conversationId)) {
        if (entry.threadTs == threadTs && entry.until > now && !_isMe(entry.userId))
            names.append(displayName(entry.userId));
    }
    return names;
}

QStringList AppState::typingInConversationOnly(const QString& conversationId) const
{
    QStringList names;
    const QDateTime now = _now();
    // Expired entries are skipped here, not removed; one whose until equals now already counts as
    // expired.
    for (const TypingEntry& entry : m_data.typing.value(conversationId)) {
        if (entry.threadTs.isEmpty() && entry.until > now && !_isMe(entry.userId))
            names.append(displayName(entry.userId));
    }
    return names;
}

} // namespace ostrel
