#include "shell/nav_tab_strip.h"

#include "common/element_keys.h"
#include "common/material_icons.h"
#include "shell_size.h"
#include "theme/fonts.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWidgetAction>

namespace ostrel {
namespace {

constexpr int kIconPx = TextStyle::icon.pixelSize;
constexpr int kTileSize = 40;
constexpr int kMoreEntryHeight = 60;

// Paints an icon with an optional label under it, centred in `rect`.
void paintNavItem(QPainter& p, const QRect& rect, char16_t icon, const QString& label, bool showLabel,
                  const QColor& colour)
{
    const int labelHeight = showLabel ? 14 : 0;
    const int top = rect.top() + (rect.height() - kIconPx - labelHeight - (showLabel ? 4 : 0)) / 2;
    p.setPen(colour);
    p.setFont(TextStyle::icon.font());
    p.drawText(QRect(rect.left(), top, rect.width(), kIconPx), Qt::AlignCenter, icons::glyph(icon));
    if (!showLabel)
        return;
    p.setFont(TextStyle::badge.font());
    p.drawText(QRect(rect.left(), top + kIconPx + 4, rect.width(), labelHeight),
               Qt::AlignHCenter | Qt::AlignTop, label);
}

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
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const OstrelTheme& theme = OstrelTheme::of(this);
        QPainter p(this);
        if (underMouse())
            p.fillRect(rect(), theme.hover);
        p.setPen(theme.text);
        p.setFont(TextStyle::icon.font());
        p.drawText(QRect(14, 0, kIconPx, height()), Qt::AlignCenter, icons::glyph(icons::navIcon(m_slot.id)));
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

OstrelNavButton::OstrelNavButton(const QString& id, bool showLabel, QWidget* parent)
    : QAbstractButton(parent)
    , m_id(id)
    , m_showLabel(showLabel)
{
    setObjectName(keys::navTab(id));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    if (!showLabel) {
        setToolTip(navLabel(id));
    }
    setAccessibleName(navLabel(id));
}

QSize OstrelNavButton::sizeHint() const
{
    return {kRailWidth, kNavSlotHeight};
}

void OstrelNavButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void OstrelNavButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void OstrelNavButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    const QRect tile((width() - kTileSize) / 2, m_showLabel ? 6 : (height() - kTileSize) / 2, kTileSize,
                     kTileSize);
    if (selected || m_hovered || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(fixedColor(kInkOnFill, selected ? 56 : 28));
        p.drawRoundedRect(tile, 8, 8);
    }
    const QColor colour = fixedColor(selected ? kInkOnFill : kNavMutedInk);
    if (m_showLabel) {
        p.setPen(colour);
        p.setFont(TextStyle::icon.font());
        p.drawText(tile, Qt::AlignCenter, icons::glyph(icons::navIcon(m_id)));
        p.setFont(TextStyle::badge.font());
        p.drawText(QRect(0, tile.bottom() + 4, width(), 16), Qt::AlignHCenter | Qt::AlignTop, navLabel(m_id));
    } else {
        paintNavItem(p, tile, icons::navIcon(m_id), {}, false, colour);
    }
}

NavMoreButton::NavMoreButton(bool showLabel, QWidget* parent)
    : QAbstractButton(parent)
    , m_showLabel(showLabel)
{
    setObjectName(keys::navMore);
    setToolTip(QStringLiteral("More"));
    setAccessibleName(QStringLiteral("More"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QSize NavMoreButton::sizeHint() const
{
    return {kRailWidth, kNavMoreButtonHeight};
}

void NavMoreButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(fixedColor(kInkOnFill, 28));
        p.drawRoundedRect(QRect((width() - kTileSize) / 2, 0, kTileSize, height()), 8, 8);
    }
    paintNavItem(p, rect(), icons::threeDotsHorizontal, QStringLiteral("More"), m_showLabel,
                 fixedColor(kNavMutedInk));
}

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
    menu->popup(at);
}

} // namespace ostrel
