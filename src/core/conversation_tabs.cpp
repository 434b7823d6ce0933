/*
 * Works out which tabs a conversation offers and remembers the last one chosen per conversation
 * id. Both reading and recording a choice go through tabsFor, so a tab that is not on offer is
 * neither returned nor stored. The canvas flag is passed in on each call because the conversation
 * itself does not carry it.
 */
#include "conversation_tabs.h"

#include "conversation.h"

namespace ostrel {

QString convTabLabel(ConvTab tab)
{
    switch (tab) {
    case ConvTab::messages:
        return QStringLiteral("Messages");
    case ConvTab::files:
        return QStringLiteral("Files");
    case ConvTab::pins:
        return QStringLiteral("Pins");
    case ConvTab::bookmarks:
        return QStringLiteral("Bookmarks");
    case ConvTab::about:
        return QStringLiteral("About");
    case ConvTab::canvas:
        return QStringLiteral("Canvas");
    }
    return {};
}

QList<ConvTab> tabsFor(const Conversation& conversation, bool hasCanvas)
{
    QList<ConvTab> tabs{ConvTab::messages, ConvTab::files, ConvTab::pins, ConvTab::bookmarks};
    if (conversation.kind() == QLatin1String("channel"))
        tabs.append(ConvTab::about);
    // Index 1 is right after Messages, so a channel with a canvas gives Messages, Canvas, Files,
    // Pins, Bookmarks, About.
    if (hasCanvas)
        tabs.insert(1, ConvTab::canvas);
    return tabs;
}

QString tabFileSize(qint64 size)
{
    if (size < 1024)
        return QStringLiteral("%1 B").arg(size);
    if (size < 1048576)
        return QStringLiteral("%1 KB").arg(double(size) / 1024.0, 0, 'f', 1);
    // The unit is picked before rounding, so 1048575 bytes stay in KB and round up to "1024.0 KB".
    return QStringLiteral("%1 MB").arg(double(size) / 1048576.0, 0, 'f', 1);
}

ConvTab ConversationTabs::selectedFor(const Conversation& conversation, bool hasCanvas) const
{
    const auto it = m_byConversation.constFind(conversation.id());
    if (it == m_byConversation.constEnd() || !tabsFor(conversation, hasCanvas).contains(*it))
        return ConvTab::messages;
    return *it;
}

bool ConversationTabs::select(const Conversation& conversation, ConvTab tab, bool hasCanvas)
{
    // False means either a refused tab or an unchanged record; a first choice of Messages is
    // stored and returns true.
    if (!tabsFor(conversation, hasCanvas).contains(tab))
        return false;
    const auto it = m_byConversation.constFind(conversation.id());
    if (it != m_byConversation.constEnd() && *it == tab)
        return false;
    m_byConversation.insert(conversation.id(), tab);
    return true;
}

} // namespace ostrel
