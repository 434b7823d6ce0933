#include "shell/nav_tab_strip.h"

#include "common/action_menu.h"
#include "common/element_keys.h"
#include "common/material_icons.h"
#include "shell/nav_more_button.h"
#include "shell/ostrel_nav_button.h"
#include "shell_size.h"
#include "theme/fonts.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWidgetAction>

namespace ostrel {
namespace {

constexpr int kMoreIconPx = TextStyle::icon.pixelSize;
constexpr int kMoreEntryHeight = 60;

// One entry of the More menu: the icon, the label and, under it, why the item is there. Clicking
// it triggers its action.
class MoreEntry : public QWidget
{
public:
    MoreEntry(const NavSlot& slot, QAction* action, QWidget* parent)
        : QWidget(parent)
        , m_slot(slot)
        , m_action(action)
    {
        setObjectName(action->objectName());
        setFixedHeight(kMoreEntryHeight);
        setMinimumWidth(220);
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
        // The arrow keys move the menu's active entry without a pointer: repaint on every move.
        if (auto* menu = qobject_cast<QMenu*>(parent))
            connect(menu, &QMenu::hovered, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const OstrelTheme& theme = OstrelTheme::of(this);
        QPainter p(this);
        const auto* menu = qobject_cast<const QMenu*>(parentWidget());
        if (underMouse() || (menu && menu->activeAction() == m_action))
            p.fillRect(rect(), theme.mutedSurface);
        p.setPen(theme.text);
        p.setFont(TextStyle::icon.font());
        p.drawText(QRect(14, 0, kMoreIconPx, height()), Qt::AlignCenter,
                   icons::glyph(icons::navIcon(m_slot.id)));
        p.setFont(TextStyle::labelStrong.font());
        p.drawText(QRect(48, 10, width() - 60, 20), Qt::AlignLeft | Qt::AlignVCenter, navLabel(m_slot.id));
        p.setPen(theme.textMuted);
        p.setFont(TextStyle::small.font());
        p.drawText(QRect(48, 31, width() - 60, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   navMoreCauseText(*m_slot.moreCause));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_action->trigger();
    }

private:
    NavSlot m_slot;
    QAction* m_action;
};

} // namespace

NavTabStrip::NavTabStrip(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(keys::navTabStrip);
    rebuild();
}

void NavTabStrip::setHidden(const QSet<QString>& hidden)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    rebuild();
}

void NavTabStrip::setHighlighted(const QString& id)
{
    if (id == m_highlighted)
        return;
    m_highlighted = id;
    // Only the marks change: a button may be the one whose click led here.
    for (QWidget* cell : std::as_const(m_cells)) {
        if (auto* button = qobject_cast<OstrelNavButton*>(cell))
            button->setChecked(button->id() == m_highlighted);
    }
}

void NavTabStrip::setShowLabels(bool show)
{
    if (show == m_showLabels)
        return;
    m_showLabels = show;
    rebuild();
}

void NavTabStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (computeNavLayout(m_hidden, height()) != m_layout)
        rebuild();
}

void NavTabStrip::rebuild()
{
    // Old cells go later: one of them may be running the click that caused this.
    for (QWidget* cell : std::as_const(m_cells)) {
        cell->hide();
        cell->setObjectName(QString());
        cell->deleteLater();
    }
    m_cells.clear();
    m_layout = computeNavLayout(m_hidden, height());
    int y = 0;
    for (const NavSlot& slot : m_layout.onBar()) {
        auto* button = new OstrelNavButton(slot.id, m_showLabels, this);
        button->setChecked(slot.id == m_highlighted);
        button->setGeometry(0, y, width(), kNavSlotHeight);
        connect(button, &QAbstractButton::clicked, this, [this, id = slot.id] { emit itemSelected(id); });
        button->show();
        m_cells.append(button);
        y += kNavSlotHeight;
    }
    if (m_layout.hasMore()) {
        m_more = new NavMoreButton(m_showLabels, this);
        m_more->setGeometry(0, y, width(), kNavMoreButtonHeight);
        connect(m_more, &QAbstractButton::clicked, this, &NavTabStrip::openMore);
        m_more->show();
        m_cells.append(m_more);
    }
    // New cells join the end of the window's tab chain; Tab from the strip walks them top to bottom.
    QWidget* previous = this;
    for (QWidget* cell : std::as_const(m_cells)) {
        setTabOrder(previous, cell);
        cell->installEventFilter(this);
        previous = cell;
    }
}

bool NavTabStrip::eventFilter(QObject* watched, QEvent* event)
{
    // A button would move along the window's tab chain, out of the strip at either end.
    if (event->type() == QEvent::KeyPress && m_cells.contains(qobject_cast<QWidget*>(watched))) {
        auto* key = static_cast<QKeyEvent*>(event);
        keyPressEvent(key);
        if (key->isAccepted())
            return true;
        key->accept(); // accepted again for the button's own handling
    }
    return QWidget::eventFilter(watched, event);
}

void NavTabStrip::keyPressEvent(QKeyEvent* event)
{
    // The arrows step between the cells, wrapping at both ends; from the strip itself they start at
    // the first (Down, Right) or the last (Up, Left).
    const int key = event->key();
    const bool back = key == Qt::Key_Up || key == Qt::Key_Left;
    const bool forward = key == Qt::Key_Down || key == Qt::Key_Right;
    if ((!back && !forward) || (event->modifiers() & ~Qt::KeypadModifier) || m_cells.isEmpty())
        return event->ignore();
    const qsizetype count = m_cells.size();
    const qsizetype at = m_cells.indexOf(QApplication::focusWidget());
    const qsizetype next = at < 0 ? (forward ? 0 : count - 1) : (at + (forward ? 1 : count - 1)) % count;
    m_cells[next]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    event->accept();
}

QMenu* NavTabStrip::buildMoreMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(keys::navMoreMenu);
    for (const NavSlot& slot : m_layout.inMore()) {
        auto* action = new QWidgetAction(menu);
        action->setObjectName(keys::navMoreEntry(slot.id, navMoreCauseName(*slot.moreCause)));
        action->setText(navLabel(slot.id));
        action->setDefaultWidget(new MoreEntry(slot, action, menu));
        connect(action, &QAction::triggered, this, [this, menu, id = slot.id] {
            // The entry triggers its action itself, so the menu is closed here, before listeners
            // act on the choice.
            menu->close();
            emit itemSelected(id);
        });
        menu->addAction(action);
    }
    return menu;
}

void NavTabStrip::openMore()
{
    QMenu* menu = buildMoreMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QPoint at = m_more ? m_more->mapToGlobal(QPoint(m_more->width(), 0)) : mapToGlobal(QPoint());
    popupInWindow(menu, at, this);
}

} // namespace ostrel
