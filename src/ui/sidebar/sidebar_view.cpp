#include "sidebar/sidebar_view.h"

#include "app_state.h"
#include "common/action_menu.h"
#include "common/element_keys.h"
#include "common/elided_label.h"
#include "common/glyph_icon.h"
#include "common/kavro_avatar.h"
#include "common/material_icons.h"
#include "common/modal_barrier.h"
#include "common/plain_text.h"
#include "common/presence_dot.h"
#include "detached.h"
#include "emoji_shortcodes.h"
#include "kavro_api.h"
#include "sidebar/sidebar_list.h"
#include "sidebar/sidebar_menu.h"
#include "store_changes.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"
#include "theme/theme_scope.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace ostrel {
namespace {

constexpr int kBoltSize = 18;
// The status emoji badge on the avatar: a 14-pixel glyph on a white square.
constexpr int kStatusBadge = 18;

QToolButton* headerButton(const QString& key, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(key);
    button->setFixedSize(metrics::headerButton, metrics::headerButton);
    button->setFont(TextStyle::iconSmall.font());
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    return button;
}

} // namespace

SidebarView::SidebarView(AppState* state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(keys::sidebar);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(keys::sidebarHeader);
    header->setFixedHeight(kHeaderHeight);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 0, 10, 1);
    row->setSpacing(4);
    // At narrow widths the name gives way to the buttons and ends in an ellipsis.
    m_name = new ElidedLabel(header);
    m_name->setObjectName(keys::workspaceName);
    m_name->setFont(TextStyle::title.font());
    m_name->setText(QStringLiteral("Vennick"));
    row->addWidget(m_name, 1);

    m_activeOnly = headerButton(keys::activeOnlyToggle, header);
    m_activeOnly->setIconSize(QSize(kBoltSize, kBoltSize));
    m_activeOnlyMarker = new QWidget(m_activeOnly);
    m_activeOnlyMarker->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_activeOnlyMarker->setFixedSize(0, 0);
    row->addWidget(m_activeOnly);
    connect(m_activeOnly, &QToolButton::clicked, this, [this] {
        if (m_state)
            startDetached(this, m_state->setActiveOnly(!m_state->activeOnly()));
    });

    m_manage = headerButton(keys::manageSidebarButton, header);
    m_manage->setText(icons::glyph(icons::tune));
    m_manage->setToolTip(QStringLiteral("Manage my sidebar"));
    m_manage->setAccessibleName(QStringLiteral("Manage my sidebar"));
    row->addWidget(m_manage);
    connect(m_manage, &QToolButton::clicked, this, &SidebarView::openManageMenu);

    m_status = new QToolButton(header);
    m_status->setObjectName(keys::myStatusButton);
    m_status->setFixedSize(metrics::statusButton, metrics::statusButton);
    m_status->setAutoRaise(true);
    m_status->setCursor(Qt::PointingHandCursor);
    m_statusEmoji = new QLabel(m_status);
    m_statusEmoji->setObjectName(keys::myStatusEmoji);
    m_statusEmoji->setAlignment(Qt::AlignCenter);
    m_statusEmoji->setFont(TextStyle::micro.font());
    // The badge sits on the avatar's lower right corner, large enough for a legible glyph.
    m_statusEmoji->setGeometry(metrics::statusButton - kStatusBadge, metrics::statusButton - kStatusBadge,
                               kStatusBadge, kStatusBadge);
    row->addWidget(m_status);
    connect(m_status, &QToolButton::clicked, this, &SidebarView::statusRequested);
    column->addWidget(header);

    m_list = new SidebarList(state, this);
    column->addWidget(m_list, 1);
    // Focus given to the sidebar (F6) lands on its list, where the arrow keys walk the rows. Not
    // through a focus proxy: Tab skips every other child of a widget that has one, and the
    // header's buttons would be out of the keyboard's reach.
    setFocusPolicy(Qt::NoFocus);
    connect(m_list, &SidebarList::addChannelsRequested, this, &SidebarView::addChannelsRequested);
    connect(m_list, &SidebarList::newMessageRequested, this, &SidebarView::newMessageRequested);

    if (state)
        connect(state, &AppState::changed, this, &SidebarView::storeChanged);
    connect(&ThemeScope::instance(), &ThemeScope::changed, this, &SidebarView::applyLooks);
    applyLooks();
}

void SidebarView::focusInEvent(QFocusEvent* event)
{
    m_list->setFocus(event->reason());
}

QColor SidebarView::headerInk() const
{
    // The header's text and icons are white on the aubergine sidebars; the light aubergine sidebar
    // is pale, so there they take its dark unread-text colour to stay readable.
    const OstrelTheme& theme = OstrelTheme::of(this);
    return theme.name == u"aubergineLight" ? theme.sidebarTextUnread : fixedColor(kInkOnFill);
}

void SidebarView::applyLooks()
{
    const QColor ink = headerInk();
    m_name->setStyleSheet(QStringLiteral("color: %1;").arg(cssColorAt(ink, 1.0)));
    m_statusEmoji->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                                     .arg(fixedColor(kInkOnFill).name())
                                     .arg(metrics::radiusSmall));
    m_manage->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; border-radius: %3px; }"
                                           "QToolButton:hover { background: %2; }")
                                .arg(cssColorAt(ink, 0.8), cssColorAt(ink, 0.12))
                                .arg(metrics::radius));
    // The status button answers the pointer like the header's other buttons.
    m_status->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %2px; }"
                                           "QToolButton:hover { background: %1; }")
                                .arg(cssColorAt(ink, 0.12))
                                .arg(metrics::radius));
    if (m_avatar)
        m_avatar->setSurround(OstrelTheme::of(this).sidebarBackground);
    m_styledActiveOnly.reset();
    sync();
}

// Skips the icon drawing and style sheet work when the switch already has this look. After a reset
// there is no stored value, which equals neither true nor false, so the next call styles it.
void SidebarView::styleActiveOnly(bool on)
{
    if (m_styledActiveOnly == on)
        return;
    m_styledActiveOnly = on;
    const QColor ink = headerInk();
    // The lightning is filled while the filter is on and outlined while it is off.
    QColor boltInk = ink;
    boltInk.setAlphaF(on ? 1.0 : 0.6);
    // The pixmap is drawn at the screen's pixel ratio to stay sharp; a move to a screen with
    // another ratio does not redraw it by itself.
    m_activeOnly->setIcon(glyphPixmap(icons::flash, kBoltSize, boltInk, !on, devicePixelRatioF()));
    m_activeOnly->setStyleSheet(
        on ? QStringLiteral("QToolButton { color: %1; background: %2; border-radius: %3px; }")
                 .arg(cssColorAt(ink, 1.0), cssColorAt(ink, 0.24))
                 .arg(metrics::radius)
           : QStringLiteral("QToolButton { color: %1; border: none; border-radius: %3px; }"
                            "QToolButton:hover { background: %2; }")
                 .arg(cssColorAt(ink, 0.6), cssColorAt(ink, 0.12))
                 .arg(metrics::radius));
}

void SidebarView::storeChanged(const ChangeSet& what)
{
    // The header shows the active-only switch (prefs) and the member's avatar and status (members);
    // the list below follows the store on its own.
    if (!what.hasAny(StoreChange::prefs | StoreChange::members))
        return;
    sync();
}

void SidebarView::sync()
{
    if (!m_state)
        return;
    ++m_syncs;
    const bool on = m_state->activeOnly();
    m_activeOnly->setToolTip(
        on ? QStringLiteral("Active only: on -- showing conversations active in the past 30 days")
           : QStringLiteral("Active only -- hide conversations with no recent activity"));
    styleActiveOnly(on);
    // A marker inside the switch names its state: "active-only-on" or "active-only-off".
    m_activeOnlyMarker->setObjectName(on ? keys::activeOnlyOn : keys::activeOnlyOff);

    const QString me = m_state->myId();
    const std::optional<User> user = me.isEmpty() ? std::nullopt : m_state->user(me);
    m_status->setVisible(user.has_value());
    if (!user)
        return;
    if (!m_avatar) {
        m_avatar = new KavroAvatar(me, user->initials(), 26, m_status);
        m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_avatar->setSurround(OstrelTheme::of(this).sidebarBackground);
        m_avatar->move(3, 3);
        m_statusEmoji->raise();
    } else {
        m_avatar->setMember(me, user->initials());
    }
    const UserStatus& status = m_state->myStatus();
    const bool isSet = !status.emoji().isEmpty() || !status.text().isEmpty();
    m_statusEmoji->setVisible(isSet);
    m_statusEmoji->setText(isSet ? emojiGlyph(status.emoji()) : QString());
    setPlainToolTip(m_status, isSet ? QStringLiteral("%1 -- %2").arg(user->displayName(), status.text())
                                    : QStringLiteral("%1 -- set a status").arg(user->displayName()));
}

void SidebarView::openManageMenu()
{
    if (!m_state)
        return;
    QMenu* menu = buildManageSidebarMenu(*m_state, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu, &QMenu::triggered, this, [this](QAction* action) {
        const QString choice = action->data().toString();
        if (choice == u"sections")
            openSectionOrderDialog();
        else if (m_state)
            applySidebarMenuChoice(*m_state, choice);
    });
    popupInWindow(menu, m_manage->mapToGlobal(QPoint(0, m_manage->height())), this);
}

// open makes the dialog modal to its window and returns without waiting. No result is read,
// because each drop is saved as it happens.
void SidebarView::openSectionOrderDialog()
{
    auto* dialog = new SectionOrderDialog(m_state, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dimBehind(dialog);
    dialog->open();
}

// The background has to come first: the dividing line has an alpha of 38 out of 255, about 15
// percent, and blends with what is already painted.
void SidebarView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const OstrelTheme& theme = OstrelTheme::of(this);
    p.fillRect(rect(), theme.sidebarBackground);
    QColor line = headerInk();
    line.setAlpha(38);
    p.fillRect(QRect(0, kHeaderHeight - 1, width(), 1), line);
}

} // namespace ostrel
