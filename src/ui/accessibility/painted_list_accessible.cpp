/*
 * Turns paths of keys into accessible interfaces and answers questions about them. Queries about
 * rows call rows() for a fresh snapshot, and find() walks a path down through it. Interfaces are
 * made by itemInterface, registered with Qt and remembered by id in m_items until the list's
 * interface is destroyed. An item looks its list's interface up through Qt each time instead of
 * storing it, so it must expect null. A press travels back the other way, as mouse events sent to
 * the viewport.
 */
#include "accessibility/painted_list_accessible.h"

#include <QApplication>
#include <QMouseEvent>

namespace ostrel {

namespace {

// Joins a path into one hash key, keeping {"a", "bc"} apart from {"ab", "c"}. Keys must not
// contain this character themselves.
const QChar kPathSeparator = u'\x1f';

PaintedListAccessible* listInterface(QAbstractScrollArea* list)
{
    return list ? dynamic_cast<PaintedListAccessible*>(QAccessible::queryAccessibleInterface(list)) : nullptr;
}

} // namespace

PaintedListAccessible::PaintedListAccessible(QAbstractScrollArea* list)
    : QAccessibleWidget(list, QAccessible::List)
{}

PaintedListAccessible::~PaintedListAccessible()
{
    // Registration handed the item interfaces to Qt, so they are deleted by id and not with
    // delete.
    for (const QAccessible::Id id : std::as_const(m_items))
        QAccessible::deleteAccessibleInterface(id);
}

QAbstractScrollArea* PaintedListAccessible::list() const
{
    return static_cast<QAbstractScrollArea*>(widget());
}

// Matches one key per level, and the first match wins, so keys have to be unique among siblings.
// An empty path finds nothing.
std::optional<PaintedItem> PaintedListAccessible::find(const QStringList& path) const
{
    QList<PaintedItem> level = rows();
    std::optional<PaintedItem> found;
    for (const QString& key : path) {
        found.reset();
        for (const PaintedItem& item : std::as_const(level)) {
            if (item.key == key) {
                found = item;
                break;
            }
        }
        if (!found)
            return std::nullopt;
        // Safe to overwrite here, because found holds a copy and not a reference into the old
        // level.
        level = found->children;
    }
    return found;
}

// Does not check that the path still shows. An interface made for a missing key is kept like the
// others and reports itself invalid until the key appears.
QAccessibleInterface* PaintedListAccessible::itemInterface(const QStringList& path) const
{
    const QString id = path.join(kPathSeparator);
    const auto known = m_items.constFind(id);
    if (known != m_items.cend())
        return QAccessible::accessibleInterface(*known);
    auto* item = new PaintedItemAccessible(this, path);
    m_items.insert(id, QAccessible::registerAccessibleInterface(item));
    return item;
}

void PaintedListAccessible::click(const QRect& rect) const
{
    QWidget* viewport = list()->viewport();
    const QPointF at = rect.center();
    const QPointF global = viewport->mapToGlobal(at);
    // The events live on the stack, so they are sent, not posted, and the press is fully handled
    // before the release is built. The release lists no buttons as held, as Qt expects once the
    // last one is up.
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
}

int PaintedListAccessible::childCount() const
{
    return int(rows().size());
}

QAccessibleInterface* PaintedListAccessible::child(int index) const
{
    // Taken once, so the bounds test and the lookup use the same snapshot.
    const QList<PaintedItem> items = rows();
    if (index < 0 || index >= items.size())
        return nullptr;
    return itemInterface({items.at(index).key});
}

int PaintedListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* item = dynamic_cast<const PaintedItemAccessible*>(child);
    // Only a one-key path is a direct child of the list; a row's elements have longer paths.
    if (!item || item->path().size() != 1)
        return -1;
    const QList<PaintedItem> items = rows();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).key == item->path().first())
            return int(i);
    }
    return -1;
}

QAccessibleInterface* PaintedListAccessible::childAt(int x, int y) const
{
    // Assistive technology asks in screen coordinates, while item rectangles are in the
    // viewport's.
    const QPoint at = list()->viewport()->mapFromGlobal(QPoint(x, y));
    for (const PaintedItem& item : rows()) {
        if (item.rect.contains(at))
            return itemInterface({item.key});
    }
    return nullptr;
}

QAccessible::State PaintedListAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.focusable = list()->focusPolicy() != Qt::NoFocus;
    return s;
}

PaintedItemAccessible::PaintedItemAccessible(const PaintedListAccessible* list, QStringList path)
    : m_list(list->list())
    , m_path(std::move(path))
{}

std::optional<PaintedItem> PaintedItemAccessible::item() const
{
    PaintedListAccessible* list = listInterface(m_list);
    return list ? list->find(m_path) : std::nullopt;
}

bool PaintedItemAccessible::isValid() const
{
    return item().has_value();
}

QWindow* PaintedItemAccessible::window() const
{
    return m_list ? m_list->window()->windowHandle() : nullptr;
}

QAccessibleInterface* PaintedItemAccessible::parent() const
{
    PaintedListAccessible* list = listInterface(m_list);
    // A row's parent is the list itself. For an element the last key is dropped, so {"row",
    // "button"} has the parent {"row"}.
    if (!list || m_path.size() == 1)
        return list;
    return list->itemInterface(m_path.mid(0, m_path.size() - 1));
}

QAccessibleInterface* PaintedItemAccessible::child(int index) const
{
    const std::optional<PaintedItem> self = item();
    if (!self || index < 0 || index >= self->children.size())
        return nullptr;
    // The list's interface is not null here, since item() has just found this item through it.
    return listInterface(m_list)->itemInterface(m_path + QStringList{self->children.at(index).key});
}

int PaintedItemAccessible::childCount() const
{
    const std::optional<PaintedItem> self = item();
    return self ? int(self->children.size()) : 0;
}

int PaintedItemAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* other = dynamic_cast<const PaintedItemAccessible*>(child);
    const std::optional<PaintedItem> self = item();
    // A child's path is this path plus exactly one key. For {"r"}, {"r", "e"} qualifies, but {"q",
    // "e"} and {"r"} itself give -1.
    if (!other || !self || other->path().mid(0, m_path.size()) != m_path ||
        other->path().size() != m_path.size() + 1)
        return -1;
    for (qsizetype i = 0; i < self->children.size(); ++i) {
        if (self->children.at(i).key == other->path().last())
            return int(i);
    }
    return -1;
}

QAccessibleInterface* PaintedItemAccessible::childAt(int x, int y) const
{
    const std::optional<PaintedItem> self = item();
    if (!self || !m_list)
        return nullptr;
    const QPoint at = m_list->viewport()->mapFromGlobal(QPoint(x, y));
    for (const PaintedItem& c : self->children) {
        if (c.rect.contains(at))
            return listInterface(m_list)->itemInterface(m_path + QStringList{c.key});
    }
    return nullptr;
}

QString PaintedItemAccessible::text(QAccessible::Text t) const
{
    const std::optional<PaintedItem> self = item();
    if (!self)
        return {};
    switch (t) {
    case QAccessible::Name:
        return self->name;
    case QAccessible::Description:
        return self->description;
    default:
        return {};
    }
}

QRect PaintedItemAccessible::rect() const
{
    const std::optional<PaintedItem> self = item();
    if (!self || !m_list)
        return {};
    // Only the corner is mapped to the screen; the size carries over unchanged.
    return QRect(m_list->viewport()->mapToGlobal(self->rect.topLeft()), self->rect.size());
}

QAccessible::Role PaintedItemAccessible::role() const
{
    const std::optional<PaintedItem> self = item();
    return self ? self->role : QAccessible::NoRole;
}

QAccessible::State PaintedItemAccessible::state() const
{
    const std::optional<PaintedItem> self = item();
    QAccessible::State s;
    if (!self) {
        s.invalid = true;
        return s;
    }
    // This replaces the whole state, so the invisible flag has to be added afterwards.
    s = self->state;
    if (!m_list || !m_list->isVisible())
        s.invisible = true;
    return s;
}

void* PaintedItemAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast matters because the class has two bases: the void pointer must point at the action
    // base, not at the start of the object.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList PaintedItemAccessible::actionNames() const
{
    const std::optional<PaintedItem> self = item();
    return self && self->pressable ? QStringList{pressAction()} : QStringList();
}

void PaintedItemAccessible::doAction(const QString& actionName)
{
    const std::optional<PaintedItem> self = item();
    PaintedListAccessible* list = listInterface(m_list);
    // The item is looked up again at the time of the press, so the click lands on its current
    // rectangle, and nothing happens if it has gone or is no longer pressable.
    if (!self || !list || !self->pressable || actionName != pressAction())
        return;
    list->click(self->rect);
}

} // namespace ostrel
