#pragma once
// The tabs a conversation offers and the tab last chosen in each conversation.

#include <QHash>
#include <QList>
#include <QString>

namespace ostrel {

class Conversation;

// In display order, before the canvas is inserted.
enum class ConvTab { messages, files, pins, bookmarks, about, canvas };

// "Messages", "Files", "Pins", "Bookmarks", "About", "Canvas".
[[nodiscard]] QString convTabLabel(ConvTab tab);

// Messages, Files, Pins, Bookmarks, then About for a channel; Canvas second when there is a canvas.
[[nodiscard]] QList<ConvTab> tabsFor(const Conversation& conversation, bool hasCanvas);

// A size as the Files tab lists it: "1023 B", "1.5 KB", "1024.0 KB", "1.0 MB" (one decimal).
[[nodiscard]] QString tabFileSize(qint64 size);

// The chosen tab per conversation id, for the life of the store; never saved.
class ConversationTabs
{
public:
    // The recorded tab while the conversation still offers it, else Messages. A record is kept when
    // its tab disappears, so a canvas that comes back brings its tab back.
    [[nodiscard]] ConvTab selectedFor(const Conversation& conversation, bool hasCanvas) const;
    // Records `tab` when the conversation offers it; returns whether the record changed.
    bool select(const Conversation& conversation, ConvTab tab, bool hasCanvas);

    [[nodiscard]] const QHash<QString, ConvTab>& byConversation() const { return m_byConversation; }

private:
    QHash<QString, ConvTab> m_byConversation;
};

} // namespace ostrel
