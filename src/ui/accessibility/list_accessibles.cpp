// The painted lists as assistive technology sees them, and the factory that hands them out.

#include "accessibility/accessibility.h"
#include "accessibility/painted_list_accessible.h"

#include "app_state.h"
#include "common/element_keys.h"
#include "common/row_list_view.h"
#include "desktop_alerts.h"
#include "message_clock.h"
#include "navigation/find_row_list.h"
#include "sidebar/sidebar_list.h"
#include "sidebar/sidebar_rows.h"
#include "sidebar_order.h"
#include "thread_activity.h"
#include "timeline/message_list.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>

namespace ostrel {

namespace {

// Tells assistive technology when the keyboard focus moves to another row of the sidebar: the list
// keeps its focused line as a key, so the change is read after each key press and focus change.
class SidebarFocusAnnouncer : public QObject
{
public:
    explicit SidebarFocusAnnouncer(SidebarList* list)
        : QObject(list)
        , m_list(list)
    {
        // The filter sees an event before the list does, and the list owns this object as its
        // QObject parent, so both go together.
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // At this point the list has not handled the key yet and focusedKey() still gives the old
        // row. The zero-delay timer reads it once control is back in the event loop; passing
        // `this` as context drops the call if the announcer has been destroyed by then.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, this, [this] { announce(); });
        return QObject::eventFilter(watched, event);
    }

private:
    void announce()
    {
        // Keys that leave the focused row where it was, such as Down on the last row, end here
        // without a repeated announcement.
        if (!m_list || !m_list->hasFocus() || m_list->focusedKey() == m_last)
            return;
        m_last = m_list->focusedKey();
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(m_list);
        // The registered interface may be of another class, and the cast gives null for that as
        // well as for no interface.
        auto* painted = dynamic_cast<PaintedListAccessible*>(list);
        if (!painted)
            return;
        QAccessibleInterface* row = painted->itemInterface({m_last});
        const int index = painted->indexOfChild(row);
        // A negative index means the row is not among the list's current children, so there is no
        // child to point the event at.
        if (index < 0)
            return;
        QAccessibleEvent focus(m_list, QAccessible::Focus);
        // The event is raised on the list widget and names the row by child index, because a
        // painted row has no QObject of its own to raise it on.
        focus.setChild(index);
        QAccessible::updateAccessibility(&focus);
    }

    QPointer<SidebarList> m_list;
    // Key of the row last taken up by announce(). It starts empty, so a list with no focused key
    // announces nothing.
    QString m_last;
};

QString conversationKindText(const Conversation& c)
{
    // Tested before isDM(), so a conversation for which both hold is read as a group.
    if (c.isGroupDM())
        return QStringLiteral("group direct message");
    if (c.isDM())
        return QStringLiteral("direct message");
    return c.isPrivate() ? QStringLiteral("private channel") : QStringLiteral("channel");
}

// Builds one item per sidebar line in view. A section title carries its buttons as children; apps
// and conversations have none.
class SidebarAccessible : public PaintedListAccessible
{
public:
    explicit SidebarAccessible(SidebarList* list)
        : PaintedListAccessible(list)
    {
        new SidebarFocusAnnouncer(list);
    }

    QString text(QAccessible::Text t) const override
    {
        const QString own = PaintedListAccessible::text(t);
        // The fallback applies to the name alone, and a name the base class already supplies wins
        // over it.
        return t == QAccessible::Name && own.isEmpty() ? QStringLiteral("Conversations") : own;
    }

    QList<PaintedItem> rows() const override
    {
        auto* list = static_cast<SidebarList*>(widget());
        const AppState* state = list->state();
        const QRect view = list->viewport()->rect();
        QList<PaintedItem> out;
        for (qsizetype i = 0; i < list->lines().size(); ++i) {
            const QList<SidebarElement> elements = list->lineElements(i);
            // The first element is the line's head and stands for the whole row: its key, rect and
            // text are used below. A line without elements has no head, so it must be skipped
            // before first() is called.
            if (elements.isEmpty() || !elements.first().rect.intersects(view))
                continue;
            const SidebarLine& line = list->lines().at(i);
            const SidebarElement& head = elements.first();
            PaintedItem row;
            row.key = head.key;
            row.rect = head.rect;
            row.state.focusable = true;
            // The list keeps its focused key while the keyboard is elsewhere, so the key alone is
            // not enough to call a row focused.
            row.state.focused = list->hasFocus() && list->focusedKey() == head.key;
            switch (line.kind) {
            case SidebarLine::Kind::sectionTitle:
                row.name = line.title + QStringLiteral(", section");
                row.pressable = true;
                row.state.expandable = true;
                row.state.expanded = !list->isSectionCollapsed(line.sectionId);
                // Expanded and collapsed are separate flags in QAccessible::State; they are set as
                // opposites so that a reader cannot hear both or neither.
                row.state.collapsed = !row.state.expanded;
                // Everything after the head is a button of the section. Its tool tip is preferred
                // as the name, with its painted text used when there is none.
                for (const SidebarElement& e : elements.mid(1)) {
                    PaintedItem button;
                    button.key = e.key;
                    button.name = e.toolTip.isEmpty() ? e.text : e.toolTip;
                    button.rect = e.rect;
                    button.role = QAccessible::Button;
                    button.pressable = true;
                    row.children.append(button);
                }
                break;
            case SidebarLine::Kind::app:
                row.name = head.text + QStringLiteral(", app");
                break;
            case SidebarLine::Kind::conversation: {
                const Conversation& c = line.conversation;
                // The parts are read in order: what it is called, what kind it is, then its
                // states. A public channel "general" that is unread without a badge and muted
                // becomes "general, channel, unread, muted".
                QStringList parts{head.text, conversationKindText(c)};
                const bool unread = isUnreadConversation(c);
                // A badge count replaces the bare word "unread", so a conversation with both is
                // not called unread twice in its name.
                if (c.badgeCount() >= 1)
                    parts.append(sidebarBadgeText(c.badgeCount()) + QStringLiteral(" unread"));
                else if (unread)
                    parts.append(QStringLiteral("unread"));
                if (c.isMuted())
                    parts.append(QStringLiteral("muted"));
                if (state && state->isStarred(c.id()))
                    parts.append(QStringLiteral("starred"));
                row.name = parts.join(QStringLiteral(", "));
                // The description follows the unread flag alone, whichever wording the name used
                // above.
                row.description = unread ? QStringLiteral("unread") : QString();
                row.pressable = true;
                row.state.selectable = true;
                // With no state, no conversation is selected or starred, but the rows are still
                // listed.
                row.state.selected = state && state->selectedId() == c.id();
                break;
            }
            }
            out.append(row);
        }
        return out;
    }
};

// What a clickable element of a message row is called.
QString messageElementName(const AppState* state, const Message& message, const RowElement& e)
{
    // Cases that find a name return it; the others break out to the tool tip and key at the end.
    switch (e.action) {
    case RowAction::openProfile:
        return (state ? state->nameFor(e.target) : e.target) + QStringLiteral(", profile");
    case RowAction::toggleReaction:
        for (const Reaction& r : message.reactions()) {
            // The element holds just the reaction's name, so count and ownership come from the
            // message. A "tada" reaction with count 3 that includes the user's own reads ":tada:
            // reaction, 3, yours".
            if (r.name() == e.target)
                return QStringLiteral(":%1: reaction, %2%3")
                    .arg(r.name())
                    .arg(r.count())
                    .arg(r.reacted() ? QStringLiteral(", yours") : QString());
        }
        // Reached when the message no longer lists that reaction: the name is still spoken,
        // without a count.
        return QStringLiteral(":%1: reaction").arg(e.target);
    case RowAction::openThread:
        return replyCountText(message.replyCount());
    case RowAction::content:
        if (!e.text.isEmpty())
            return e.text;
        break;
    case RowAction::none:
        break;
    }
    // The key is the last resort, so that an element without text or tool tip still has something
    // to be called by.
    return e.toolTip.isEmpty() ? e.key : toolTipAsName(e.toolTip);
}

// Builds one item per visible message, with its clickable elements as children. The same class
// serves the main list and a thread's replies; isThread() tells them apart.
class MessageListAccessible : public PaintedListAccessible
{
public:
    explicit MessageListAccessible(MessageList* list)
        : PaintedListAccessible(list)
    {}

    QString text(QAccessible::Text t) const override
    {
        const QString own = PaintedListAccessible::text(t);
        if (t != QAccessible::Name || !own.isEmpty())
            return own;
        return isThread() ? QStringLiteral("Thread replies") : QStringLiteral("Messages");
    }

    QList<PaintedItem> rows() const override
    {
        auto* list = static_cast<MessageList*>(widget());
        const AppState* state = list->state();
        // The unread mark belongs to the main list. In a thread, or without a state, this stays
        // empty and no message is described as unread.
        const std::optional<QString> firstUnread =
            state && !isThread() ? state->firstUnreadTs() : std::nullopt;
        QList<PaintedItem> out;
        for (const auto& [row, rect] : list->visibleRows()) {
            const Message& m = row->message();
            PaintedItem item;
            item.key = keys::messageRow(m.ts());
            item.name = messageName(state, m);
            item.rect = rect;
            // The comparison includes equality, so the first unread message itself counts as
            // unread, along with those after it.
            const bool unread = firstUnread && compareDecimalText(m.ts(), *firstUnread) >= 0;
            item.description = unread ? QStringLiteral("unread") : QString();
            item.state.readOnly = true;
            // A row without a layout is still listed with its full name; it just has no child
            // elements yet.
            if (row->isLaidOut()) {
                for (const RowElement& e : row->elements()) {
                    if (e.action == RowAction::none)
                        continue;
                    PaintedItem element;
                    element.key = e.key;
                    element.name = messageElementName(state, m, e);
                    // The avatar and the author's name open the same profile: one control is heard.
                    const bool repeated =
                        std::any_of(item.children.cbegin(), item.children.cend(),
                                    [&](const PaintedItem& c) { return c.name == element.name; });
                    // Only profile elements are dropped as repeats. Two links with the same text
                    // stay separate, since they may lead to different places.
                    if (e.action == RowAction::openProfile && repeated)
                        continue;
                    // Element rects are relative to their row, while PaintedItem wants viewport
                    // coordinates. Rounding goes outwards: (10.5, 4.25, 20 x 16) in a row at (0,
                    // 300) becomes (10, 304, 21 x 17), which covers the whole element.
                    element.rect = e.rect.translated(rect.topLeft()).toAlignedRect();
                    element.role = e.action == RowAction::content ? QAccessible::Link : QAccessible::Button;
                    element.pressable = true;
                    item.children.append(element);
                }
            }
            out.append(item);
        }
        return out;
    }

private:
    [[nodiscard]] bool isThread() const
    {
        // Thread lists are recognised by this prefix of their identity, so changing how identities
        // are built changes the list's name and its unread marks.
        return static_cast<MessageList*>(widget())->identity().startsWith(QStringLiteral("threadlist-"));
    }

    static QString messageName(const AppState* state, const Message& m)
    {
        QStringList parts;
        // Author, time and text come first, so a listener can skip on before the details. Without
        // a state the raw user id stands in for the name.
        parts.append(state ? state->nameFor(m.user()) : m.user());
        parts.append(formatMessageTime(m.time(), state && state->prefs().clock24h()));
        const QString text = readableText(m.text(), state ? state->users() : Roster());
        // An empty text is left out, as it would otherwise leave a bare ", " in the joined name.
        if (!text.isEmpty())
            parts.append(text);
        if (m.editedAt())
            parts.append(QStringLiteral("edited"));
        qint64 reactions = 0;
        // Adds up the people reacting, not the kinds of reaction: two kinds with counts 2 and 1
        // are read as "3 reactions".
        for (const Reaction& r : m.reactions())
            reactions += r.count();
        if (reactions > 0)
            parts.append(reactions == 1 ? QStringLiteral("1 reaction")
                                        : QStringLiteral("%1 reactions").arg(reactions));
        if (m.replyCount() > 0)
            parts.append(replyCountText(m.replyCount()));
        return parts.join(QStringLiteral(", "));
    }
};

// Takes everything about a row from the list's delegate, whose callbacks are optional; each one is
// checked before it is called.
class RowListAccessible : public PaintedListAccessible
{
public:
    explicit RowListAccessible(RowListView* list)
        : PaintedListAccessible(list)
    {}

    QList<PaintedItem> rows() const override
    {
        auto* list = static_cast<RowListView*>(widget());
        const RowListView::Delegate& delegate = list->delegate();
        const QRect view = list->viewport()->rect();
        QList<PaintedItem> out;
        for (qsizetype i = 0; i < list->rowCount(); ++i) {
            const QRect rect = list->rowRect(i);
            if (!rect.intersects(view))
                continue;
            const QStringList rowKeys = delegate.keys ? delegate.keys(i) : QStringList();
            PaintedItem item;
            // The first key identifies the row. Without keys the row number is used, which names a
            // position and not the content shown there.
            item.key = rowKeys.value(0, QString::number(i));
            item.name = delegate.accessibleName ? delegate.accessibleName(i) : item.key;
            item.rect = rect;
            item.pressable = bool(delegate.activate);
            // The host marks its keyboard focus with a "…-focused" key.
            item.state.focusable = true;
            // Skips the first key, which is the row's identity and not a marker. The min() keeps
            // the start at the end of the range when there are no keys, where stepping by one
            // would run past it.
            item.state.focused =
                std::any_of(rowKeys.cbegin() + std::min<qsizetype>(1, rowKeys.size()), rowKeys.cend(),
                            [](const QString& k) { return k.endsWith(QStringLiteral("-focused")); });
            out.append(item);
        }
        return out;
    }
};

// The switcher's, the channel browser's and the people search's result rows: fixed-height rows, the
// highlighted one focused and selected.
class FindRowListAccessible : public PaintedListAccessible
{
public:
    explicit FindRowListAccessible(FindRowList* list)
        : PaintedListAccessible(list)
    {}

    QList<PaintedItem> rows() const override
    {
        auto* list = static_cast<FindRowList*>(widget());
        const QRect view = list->viewport()->rect();
        QList<PaintedItem> out;
        for (int i = 0; i < list->rowCount(); ++i) {
            const QRect rect = list->rowRect(i);
            if (!rect.intersects(view))
                continue;
            PaintedItem item;
            item.key = list->keyOfRow(i);
            item.name = list->rowSpokenName(i);
            item.rect = rect;
            item.pressable = true;
            item.state.focusable = true;
            item.state.selectable = true;
            // Focus here follows the highlight and does not ask whether the list widget has
            // keyboard focus, unlike the sidebar. A negative highlighted index matches no row.
            item.state.focused = item.state.selected = i == list->highlighted();
            out.append(item);
        }
        return out;
    }
};

// Matches by the object's actual type, so subclasses of these lists are covered and the class name
// is not needed. Null tells Qt to go on looking for an interface elsewhere.
QAccessibleInterface* paintedListFactory(const QString& /*className*/, QObject* object)
{
    if (auto* sidebar = qobject_cast<SidebarList*>(object))
        return new SidebarAccessible(sidebar);
    if (auto* messages = qobject_cast<MessageList*>(object))
        return new MessageListAccessible(messages);
    if (auto* rows = qobject_cast<RowListView*>(object))
        return new RowListAccessible(rows);
    if (auto* found = qobject_cast<FindRowList*>(object))
        return new FindRowListAccessible(found);
    return nullptr;
}

// Gives every icon-only button its tool tip as its accessible name, and keeps it in step when the
// tool tip changes. A name set by the code itself is left alone.
class IconButtonNamer : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Polish comes before a widget is first shown and catches its initial state; ToolTipChange
        // catches later changes.
        if (event->type() == QEvent::ToolTipChange || event->type() == QEvent::Polish)
            name(qobject_cast<QAbstractButton*>(watched));
        // The filter sits on the application, so returning true would withhold these events from
        // their widgets.
        return false;
    }

private:
    static void name(QAbstractButton* button)
    {
        // This property remembers the name last derived from the tool tip, which is how a derived
        // name is told from one set by other code.
        static const char* const kDerived = "ostrelNameFromToolTip";
        if (!button || !isIconOnly(*button))
            return;
        const QString current = button->accessibleName();
        // If the tip "Mute" gave the name "Mute" and the tip becomes "Unmute", name and property
        // still match and the name is replaced. A name that differs from the property was set
        // elsewhere and stays.
        if (!current.isEmpty() && current != button->property(kDerived).toString())
            return;
        const QString name = toolTipAsName(button->toolTip());
        button->setProperty(kDerived, name);
        button->setAccessibleName(name);
    }
};

} // namespace

bool isIconOnly(const QAbstractButton& button)
{
    const QString text = button.text();
    // True for an empty text as well. An ampersand is let through because Qt uses it in button
    // texts to mark a shortcut letter; any letter or digit makes the result false.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.category() == QChar::Other_PrivateUse || c.isSpace() || c == u'&';
    });
}

QString toolTipAsName(const QString& toolTip)
{
    // "<b>Mute</b>" becomes "Mute". Text that does not look like markup is returned untouched,
    // because parsing it as HTML would collapse its line breaks and spaces.
    return Qt::mightBeRichText(toolTip) ? QTextDocumentFragment::fromHtml(toolTip).toPlainText() : toolTip;
}

void installAccessibility()
{
    static bool installed = false;
    // Without an application object the function returns before setting the flag, so a later call
    // can still install everything.
    if (installed || !qApp)
        return;
    installed = true;
    QAccessible::installFactory(paintedListFactory);
    QAccessible::installFactory(widgetAccessibleFactory);
    // The application owns the filter, and installing it there covers buttons created later
    // without any registration of their own.
    qApp->installEventFilter(new IconButtonNamer(qApp));
}

} // namespace ostrel
