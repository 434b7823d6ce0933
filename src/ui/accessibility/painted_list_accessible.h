#pragma once
// Assistive technology's view of the painted lists. Their rows are painted, not widgets, so each
// list answers through a QAccessibleInterface of its own: a List whose children are its rows in
// view (ListItem), each with a name a screen reader speaks and its states, and each row's keyed,
// clickable elements as its children with a press action (which clicks the element).
//
// A row or element interface holds only its list and its key; every question is answered from the
// list's current rows, so what is read is never stale, and an item that has gone reports invalid.

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>

namespace ostrel {

// One row (or one element of a row) as assistive technology sees it.
struct PaintedItem
{
    QString key;
    QString name;
    QString description;
    // Viewport coordinates of the list.
    QRect rect;
    QAccessible::Role role = QAccessible::ListItem;
    QAccessible::State state;
    // A press clicks the centre of `rect`.
    bool pressable = false;
    QList<PaintedItem> children;
};

class PaintedItemAccessible;

// The list. Subclasses say which rows are in view.
class PaintedListAccessible : public QAccessibleWidget
{
public:
    explicit PaintedListAccessible(QAbstractScrollArea* list);
    ~PaintedListAccessible() override;

    // The rows that meet the viewport, top to bottom.
    [[nodiscard]] virtual QList<PaintedItem> rows() const = 0;

    [[nodiscard]] QAbstractScrollArea* list() const;
    // The row or element with `path` (row key, or row key and element key), if it still shows.
    [[nodiscard]] std::optional<PaintedItem> find(const QStringList& path) const;
    // The interface for `path`, made once and kept while the list lives.
    [[nodiscard]] QAccessibleInterface* itemInterface(const QStringList& path) const;
    // Clicks the centre of `rect` (viewport coordinates), as the pointer would.
    void click(const QRect& rect) const;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessible::State state() const override;

private:
    mutable QHash<QString, QAccessible::Id> m_items;
};

// A row or element of a painted list.
class PaintedItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    PaintedItemAccessible(const PaintedListAccessible* list, QStringList path);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    [[nodiscard]] const QStringList& path() const { return m_path; }

private:
    [[nodiscard]] std::optional<PaintedItem> item() const;

    QPointer<QAbstractScrollArea> m_list;
    QStringList m_path;
};

} // namespace ostrel
