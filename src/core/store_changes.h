#pragma once
// What a change to the store touched, so a view can skip the work a change does not concern.

#include <QFlags>
#include <QMetaType>
#include <QSet>
#include <QString>

namespace ostrel {

// The parts of the store a change can touch.
enum class StoreChange : quint16 {
    conversations = 0x001, // the conversation list, its counts and read state
    selection = 0x002,     // the selected conversation, its tab, open plan and read marker
    messages = 0x004,      // loaded messages (of the conversations named alongside)
    presence = 0x008,
    typing = 0x010,
    members = 0x020,       // the roster, statuses and the member's own name and status
    prefs = 0x040,         // display preferences, sidebar sort and filters, nav items, search tab
    sideData = 0x080,      // threads, profile, huddles, bookmarks, canvases, files, stars, searches, apps...
    secondaryView = 0x100, // the open thread or profile and the pane around them
};
Q_DECLARE_FLAGS(StoreChanges, StoreChange)
Q_DECLARE_OPERATORS_FOR_FLAGS(StoreChanges)

// A set of changed parts; for messages, which conversations' messages changed.
class ChangeSet
{
public:
    ChangeSet() = default;
    // The given parts; messages, if named, of every conversation.
    ChangeSet(StoreChanges parts); // NOLINT(google-explicit-constructor): a flag set reads as one
    ChangeSet(StoreChange part);   // NOLINT(google-explicit-constructor)
    // Every part, messages of every conversation.
    [[nodiscard]] static ChangeSet everything();
    // The messages of one conversation.
    [[nodiscard]] static ChangeSet messagesOf(const QString& conversationId);

    [[nodiscard]] bool isEmpty() const { return !m_parts; }
    [[nodiscard]] bool has(StoreChange part) const { return m_parts.testFlag(part); }
    // Whether any of `parts` changed.
    [[nodiscard]] bool hasAny(StoreChanges parts) const { return bool(m_parts & parts); }
    [[nodiscard]] StoreChanges parts() const { return m_parts; }
    // Whether the messages of `conversationId` may have changed.
    [[nodiscard]] bool touchesMessagesOf(const QString& conversationId) const;
    // The conversations whose messages changed; meaningful only when not allConversations().
    [[nodiscard]] const QSet<QString>& messageConversations() const { return m_conversations; }
    [[nodiscard]] bool allConversations() const { return m_allConversations; }

    ChangeSet& operator|=(const ChangeSet& other);
    [[nodiscard]] ChangeSet operator|(const ChangeSet& other) const
    {
        ChangeSet out = *this;
        out |= other;
        return out;
    }
    bool operator==(const ChangeSet&) const = default;

private:
    StoreChanges m_parts;
    QSet<QString> m_conversations;
    bool m_allConversations = false;
};

} // namespace ostrel

Q_DECLARE_METATYPE(ostrel::ChangeSet)
