/*
 * A bar of buttons that setRow() points at one message and that answers clicks with signals
 * carrying that message's ts. The buttons are created once and reused; setRow() only relabels,
 * shows or hides them. It also stores the flags that openMenu() reads later to choose the menu's
 * entries, so it must run before the bar is used for a row.
 */
#include "timeline/hover_actions.h"

#include "common/action_menu.h"
#include "common/element_keys.h"
#include "common/glyph_icon.h"
#include "common/plain_text.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"
#include "theme/theme_scope.h"
#include "timeline_rules.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

namespace ostrel {

namespace {

// The icon font's pictures the bar and its menu use.
namespace icon {
constexpr char16_t addReaction = 0xE1D3;
constexpr char16_t chatBubble = 0xE0CB;
constexpr char16_t pencil = 0xE3C9;
constexpr char16_t bin = 0xE872;
constexpr char16_t verticalDots = 0xE5D4;
constexpr char16_t forward = 0xE154;
constexpr char16_t pushPin = 0xF10D;
constexpr char16_t bookmark = 0xE867;
constexpr char16_t unreadChat = 0xF189;
constexpr char16_t link = 0xE157;
constexpr char16_t history = 0xE889;
} // namespace icon

constexpr int kButton = metrics::timeline::hoverBarButton;

} // namespace

HoverActions::HoverActions(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(keys::hoverActions);
    setAttribute(Qt::WA_Hover, true);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(4, 3, 4, 3);
    m_row->setSpacing(2);
    // The three quick buttons start without a name; setRow() assigns them, and names after the
    // third are not shown.
    for (int i = 0; i < 3; ++i) {
        auto* b = new QToolButton(this);
        b->setAutoRaise(true);
        b->setFixedSize(kButton, kButton);
        b->setFont(TextStyle::label.at(15).font());
        m_row->addWidget(b);
        m_quick.append(b);
        // The name is read from the button at click time, because setRow() gives the same button
        // another reaction for another row.
        connect(b, &QToolButton::clicked, this,
                [this, b] { emit quickReact(m_ts, b->property("name").toString()); });
    }
    // iconButton() appends to the row, so the order of these calls is the order on screen.
    m_react = iconButton(icon::addReaction, QStringLiteral("React"), keys::actReact);
    m_thread = iconButton(icon::chatBubble, QStringLiteral("Reply in thread"), keys::actThread);
    m_edit = iconButton(icon::pencil, QStringLiteral("Edit"), keys::actEdit);
    m_delete = iconButton(icon::bin, QStringLiteral("Delete"), keys::actDelete);
    m_more = iconButton(icon::verticalDots, QStringLiteral("More actions"), keys::actMore);
    connect(m_react, &QToolButton::clicked, this, [this] { emit triggered(m_ts, Action::react); });
    connect(m_thread, &QToolButton::clicked, this, [this] { emit triggered(m_ts, Action::thread); });
    connect(m_edit, &QToolButton::clicked, this, [this] { emit triggered(m_ts, Action::edit); });
    connect(m_delete, &QToolButton::clicked, this, [this] { emit triggered(m_ts, Action::remove); });
    connect(m_more, &QToolButton::clicked, this, &HoverActions::openMenu);
    // The icons take the palette's muted ink: drawn again when the palette changes.
    connect(&ThemeScope::instance(), &ThemeScope::changed, this, [this] {
        for (QToolButton* b : std::as_const(m_icons))
            paintIcon(b);
        // Redraws the frame too, since paintEvent() takes its colours from the palette.
        update();
    });
}

// Makes one icon button, adds it to the row and registers it in m_icons, the list that is redrawn
// on a palette change.
QToolButton* HoverActions::iconButton(char16_t picture, const QString& toolTip, const QString& key)
{
    auto* b = new QToolButton(this);
    b->setObjectName(key);
    b->setAutoRaise(true);
    b->setFixedSize(kButton, kButton);
    b->setToolTip(toolTip);
    b->setAccessibleName(toolTip);
    // The picture is kept on the button so that paintIcon() can draw it again later. It must be
    // set before the call below, which reads it back.
    b->setProperty("picture", int(picture));
    paintIcon(b);
    m_row->addWidget(b);
    m_icons.append(b);
    return b;
}

void HoverActions::paintIcon(QToolButton* button)
{
    const auto picture = char16_t(button->property("picture").toInt());
    const OstrelTheme& theme = OstrelTheme::of(this);
    // The dots have their own size and are also the one picture that passes false for the glyph
    // flag below.
    const int size = picture == icon::verticalDots ? 17 : metrics::icon;
    button->setIcon(QIcon(
        glyphPixmap(picture, size, theme.textMuted, picture != icon::verticalDots, devicePixelRatioF())));
    button->setIconSize(QSize(size, size));
}

// Points the bar at another message. Call it again when the row's reactions change too, as the
// marks are worked out here and nowhere else.
void HoverActions::setRow(const QString& ts, const QStringList& quick, const QStringList& mine, bool isMine,
                          bool inThread, bool edited)
{
    m_ts = ts;
    m_isMine = isMine;
    m_inThread = inThread;
    m_edited = edited;
    for (qsizetype i = 0; i < m_quick.size(); ++i) {
        QToolButton* b = m_quick.at(i);
        // value() gives an empty string past the end, so with two names in quick the third button
        // is hidden instead of failing.
        const QString name = quick.value(i);
        b->setVisible(!name.isEmpty());
        if (name.isEmpty())
            continue;
        const bool reacted = mine.contains(name);
        b->setObjectName(keys::quickReact(name));
        b->setProperty("name", name);
        // The same flag drives the property, the tooltip and the fill, so a reaction the member
        // already gave reads "Remove :name: reaction" on a tinted button.
        b->setProperty("reacted", reacted);
        b->setText(reactionGlyph(name));
        b->setToolTip(plainToolTip(reacted ? QStringLiteral("Remove :%1: reaction").arg(name)
                                           : QStringLiteral("React with :%1:").arg(name)));
        QPalette pal = b->palette();
        pal.setColor(QPalette::Button,
                     reacted ? reactionFill(OstrelTheme::of(this), true) : QColor(Qt::transparent));
        b->setPalette(pal);
        // The fill is painted only for given reactions; the others keep the bar's own surface
        // behind them.
        b->setAutoFillBackground(reacted);
    }
    m_thread->setVisible(!inThread);
    m_edit->setVisible(isMine);
    m_delete->setVisible(isMine);
    // Hidden buttons take no room in the layout, so the bar shrinks or grows to those now visible.
    adjustSize();
}

// Builds the menu anew on each opening, so its entries match the flags of the current row. For
// someone else's unedited message outside a thread there are five: Forward, Pin to channel, Save
// for later, Mark unread and Copy link.
void HoverActions::openMenu()
{
    // Deletes the menu from the last opening; on the first one the pointer is null and nothing
    // happens.
    delete m_menu;
    m_menu = new QMenu(this);
    m_menu->setObjectName(keys::moreActionsMenu);
    // The menu outlives its closing, so menu() stays valid until the next opening replaces it.
    m_menu->setAttribute(Qt::WA_DeleteOnClose, false);
    const OstrelTheme& theme = OstrelTheme::of(this);
    // Capturing theme by reference is fine here because add is called only inside this function;
    // the handlers it connects capture by value.
    const auto add = [this, &theme](char16_t picture, const QString& label, const QString& key,
                                    Action action) {
        QAction* a = m_menu->addAction(
            QIcon(glyphPixmap(picture, metrics::iconSmall, theme.textMuted, true, devicePixelRatioF())),
            label);
        a->setObjectName(key);
        // The action runs once the menu has closed.
        connect(a, &QAction::triggered, this, [this, action, ts = m_ts] {
            // The ts was copied when the menu was built, so the choice goes to the message the
            // menu was opened for even if setRow() has moved the bar since. Queuing on this also
            // drops the call if the bar is destroyed first.
            QMetaObject::invokeMethod(
                this, [this, action, ts] { emit triggered(ts, action); }, Qt::QueuedConnection);
        });
    };
    add(icon::forward, QStringLiteral("Forward"), keys::moreForward, Action::forward);
    add(icon::pushPin, QStringLiteral("Pin to channel"), keys::morePin, Action::pin);
    add(icon::bookmark, QStringLiteral("Save for later"), keys::moreSave, Action::save);
    if (!m_inThread)
        add(icon::unreadChat, QStringLiteral("Mark unread"), keys::moreUnread, Action::markUnread);
    add(icon::link, QStringLiteral("Copy link"), keys::moreCopy, Action::copyLink);
    if (m_edited)
        add(icon::history, QStringLiteral("Edit history"), keys::moreEditHistory, Action::editHistory);
    if (m_isMine)
        add(icon::bin, QStringLiteral("Delete"), keys::moreDelete, Action::remove);
    styleActionMenu(m_menu);
    // The menu opens from the lower left corner of the "More actions" button.
    popupInWindow(m_menu, m_more->mapToGlobal(QPoint(0, m_more->height())), this);
}

void HoverActions::paintEvent(QPaintEvent*)
{
    const OstrelTheme& theme = OstrelTheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(theme.border, 1));
    p.setBrush(theme.popoverSurface);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), metrics::radius, metrics::radius);
}

} // namespace ostrel
