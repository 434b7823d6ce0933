/*
 * Draws the title row and tab strip for one conversation and sends clicks to the store or to the
 * dialog functions. The constructor builds the fixed row once, and show() then sets everything
 * that depends on the conversation, the chosen tab or the size. Clicks do not change the shown
 * state directly: they go to the store, and the header changes with a later show(). Slow actions
 * mark their button busy while they run. Pins and summary also carry a check made from
 * m_shownSerial, so that an answer for a conversation no longer shown is dropped.
 */
#include "conversation/conversation_header.h"

#include "app_state.h"
#include "common/element_keys.h"
#include "common/elided_label.h"
#include "common/glyph_icon.h"
#include "common/material_icons.h"
#include "common/notices.h"
#include "common/retire_later.h"
#include "common/side_scroll_area.h"
#include "conversation/conversation_dialogs.h"
#include "conversation/header_button.h"
#include "detached.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"
#include "timeline/channel_members_dialog.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ostrel {

namespace {

namespace hm = metrics::header;
constexpr int kHeaderTitleGap = 4;

// The key comes from the visible label in lower case, so "Messages" gives the key for "messages".
// Changing a label therefore changes the button's object name as well.
QString tabKey(ConvTab tab)
{
    return keys::convTab(convTabLabel(tab).toLower());
}

// The channel name as a button to the channel's details: the title and a down-chevron. For a
// direct message the same title is plain text: not clickable and without the chevron.
class ChannelNameButton : public QAbstractButton
{
public:
    explicit ChannelNameButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        title = new ElidedLabel(this);
        title->setObjectName(keys::channelTitle);
        title->setFont(TextStyle::title.font());
        // The labels cover the button, so they let the mouse through. Without this a click on the
        // text or the chevron would not reach the button.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Its whole width when there is room, down to the ellipsis when there is not.
        title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        row->addWidget(title, 1);
        chevron = new QLabel(this);
        chevron->setObjectName(keys::channelDetailsChevron);
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(chevron);
        // Maximum lets the button shrink below its size hint but not grow past it, so the buttons
        // after it stay next to a short title and a long one is cut with an ellipsis.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

    // Turns the button into plain text and back. When not clickable it also ignores the mouse,
    // leaves the Tab order and loses its object name, so it can't be found or used as a button.
    void setClickable(bool clickable)
    {
        m_clickable = clickable;
        setObjectName(clickable ? QString(keys::channelNameButton) : QString());
        setToolTip(clickable ? QStringLiteral("Open channel details") : QString());
        setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setAttribute(Qt::WA_TransparentForMouseEvents, !clickable);
        setFocusPolicy(clickable ? Qt::TabFocus : Qt::NoFocus);
        chevron->setVisible(clickable);
        refreshChevron();
    }

    void refreshChevron()
    {
        chevron->setPixmap(glyphPixmap(icons::chevronDown, metrics::icon, OstrelTheme::of(this).text, false,
                                       devicePixelRatioF()));
    }

    // Both sizes come from the layout, so they follow the title's text and leave out the chevron
    // while it is hidden. show() must invalidate the layout after a new title, or the old size
    // could be used.
    [[nodiscard]] QSize sizeHint() const override { return layout()->sizeHint(); }
    [[nodiscard]] QSize minimumSizeHint() const override { return layout()->minimumSize(); }

    ElidedLabel* title;
    QLabel* chevron;

protected:
    // Draws only the background for hover or focus. The title and chevron are child widgets, which
    // Qt paints afterwards, on top of it.
    void paintEvent(QPaintEvent*) override
    {
        if (!m_clickable || !(underMouse() || hasFocus()))
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(OstrelTheme::of(this).hover);
        p.drawRoundedRect(QRectF(rect()), metrics::radius, metrics::radius);
    }
    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }
    void changeEvent(QEvent* event) override
    {
        QAbstractButton::changeEvent(event);
        // The chevron is a ready-made pixmap with its colour drawn in, so a theme change needs a
        // new one, where a plain repaint would show the old colour.
        if (event->type() == QEvent::PaletteChange)
            refreshChevron();
    }

private:
    bool m_clickable = false;
};

} // namespace

// ---- Tab button ----

ConvTabButton::ConvTabButton(ConvTab tab, QWidget* parent)
    : QAbstractButton(parent)
    , m_tab(tab)
{
    setObjectName(tabKey(tab));
    setText(convTabLabel(tab));
    setAccessibleName(text());
    // Checked means selected. Qt flips a checkable button before it emits clicked, which is why
    // the click handler in rebuildTabs sets the mark again.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(hm::tabBarHeight);
    // A tab keeps its whole label: when the strip is too narrow it scrolls instead.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Measured in bold even while the label is drawn lighter, so selecting a tab does not change its
// width or push its neighbours aside. A label 60 px wide in bold with 12 px padding gives 60 + 2 *
// 12 = 84 px.
QSize ConvTabButton::sizeHint() const
{
    QFont bold = TextStyle::caption.font();
    bold.setWeight(QFont::Bold);
    return {QFontMetrics(bold).horizontalAdvance(text()) + 2 * hm::tabPadding, hm::tabBarHeight};
}

void ConvTabButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const OstrelTheme& theme = OstrelTheme::of(this);
    const bool selected = isChecked();
    if (!selected && (m_hovered || hasFocus())) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme.hover);
        // The background stops 4 px short of the top and bottom edges: in a 36 px tab it is 28 px
        // high.
        p.drawRoundedRect(QRectF(rect()).adjusted(0, 4, 0, -4), metrics::radius, metrics::radius);
    }
    QFont font = TextStyle::caption.font();
    font.setWeight(selected ? QFont::Bold : QFont::Medium);
    p.setFont(font);
    p.setPen(selected ? theme.text : theme.textMuted);
    p.drawText(rect(), Qt::AlignCenter, text());
    if (selected)
        p.fillRect(QRect(0, height() - hm::tabUnderline, width(), hm::tabUnderline), theme.text);
}

void ConvTabButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void ConvTabButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

// ---- Header ----

ConversationHeader::ConversationHeader(AppState* state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(keys::conversationHeader);
    setAccessibleName(QStringLiteral("Conversation header"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 1); // the bottom border
    column->setSpacing(0);

    auto* rowWidget = new QWidget(this);
    rowWidget->setFixedHeight(hm::rowHeight);
    m_row = new QHBoxLayout(rowWidget);
    m_row->setContentsMargins(hm::sideMargin, 0, hm::sideMargin - 8, 0);
    m_row->setSpacing(kHeaderTitleGap);

    auto* name = new ChannelNameButton(rowWidget);
    m_nameButton = name;
    m_title = name->title;
    m_chevron = name->chevron;
    // Opens the channel's details by choosing the About tab in the store. It can't be clicked when
    // that tab is missing, because show() makes the name plain text then.
    connect(m_nameButton, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            m_state->selectTab(ConvTab::about);
    });
    m_row->addWidget(m_nameButton, 0);

    m_members = new HeaderButton(icons::person, keys::channelMembersButton, QStringLiteral("View members"),
                                 rowWidget);
    connect(m_members, &QAbstractButton::clicked, this, [this] {
        if (m_state && m_conversation)
            startDetached(this, showChannelMembers(this, m_state, *m_conversation));
    });
    m_row->addWidget(m_members);

    m_star = new HeaderButton(icons::starBorder, keys::starConversationButton, QString(), rowWidget);
    connect(m_star, &QAbstractButton::clicked, this, [this] {
        if (m_state && m_conversation)
            startDetached(this, m_state->toggleStar(m_conversation->id()));
    });
    m_row->addWidget(m_star);
    // The stretch splits the row: name, members and star stay on the left, and the buttons added
    // after it go to the right edge.
    m_row->addStretch(1);

    m_startHuddle = new HeaderButton(icons::headset, keys::startHuddleButton,
                                     QStringLiteral("Start a huddle"), rowWidget);
    connect(m_startHuddle, &QAbstractButton::clicked, this, &ConversationHeader::startHuddle);
    m_row->addWidget(m_startHuddle);

    m_pins = new HeaderButton(icons::pushPin, keys::pinsButton, QStringLiteral("Pinned messages"), rowWidget);
    m_pins->setIcon(icons::pushPin, true, HeaderButton::Ink::muted);
    connect(m_pins, &QAbstractButton::clicked, this, &ConversationHeader::openPins);
    m_row->addWidget(m_pins);

    m_summarize = new HeaderButton(icons::sparkle, keys::summarizeButton, QStringLiteral("Summarize with AI"),
                                   rowWidget);
    // The check is made at the moment of the click, so it stands for the conversation shown then,
    // whatever is shown when the answer comes.
    connect(m_summarize, &QAbstractButton::clicked, this, [this] {
        if (m_state && m_conversation)
            startDetached(this, runSummary(m_summarize, m_state, m_conversation->id(), stillAsked()));
    });
    m_row->addWidget(m_summarize);
    column->addWidget(rowWidget);

    m_tabScroll = new SideScrollArea(hm::tabBarHeight, this);
    m_tabScroll->setAccessibleName(QStringLiteral("Conversation tabs"));
    m_tabScroll->setObjectName(keys::conversationTabs);
    m_tabStrip = new QWidget;
    m_tabStrip->setAutoFillBackground(false);
    auto* strip = new QHBoxLayout(m_tabStrip);
    // The left margin is smaller by the tab's own padding, so that the first label, not its
    // button, lines up with the side margin. With a margin of 20 and padding of 8 the button
    // starts at 12 and its bold label at 20.
    strip->setContentsMargins(hm::sideMargin - hm::tabPadding, 0, hm::sideMargin, 0);
    strip->setSpacing(0);
    // This stretch stays last in the strip: rebuildTabs inserts the tabs in front of it, which
    // keeps them together on the left.
    strip->addStretch(1);
    m_tabScroll->setWidget(m_tabStrip);
    column->addWidget(m_tabScroll);
}

// Needs a live store, which show() has checked. A group of the member, Ann and Bo gives "Ann, Bo",
// in the order of memberIds.
QString ConversationHeader::titleFor(const Conversation& conversation) const
{
    if (!conversation.isDM() && !conversation.isGroupDM())
        return QStringLiteral("# ") + conversation.name();
    QStringList names;
    for (const QString& id : conversation.memberIds()) {
        if (id != m_state->myId())
            names << m_state->displayName(id);
    }
    // Only the member themself: the same label the sidebar gives, "{name} (you)".
    return names.isEmpty() ? m_state->sidebarLabel(conversation) : names.join(QStringLiteral(", "));
}

void ConversationHeader::show(const Conversation& conversation, ConvTab selected, bool hasCanvas,
                              PrimaryViewSize size)
{
    if (!m_state)
        return;
    // Compared before m_conversation is overwritten below. A repeated call for the same
    // conversation, such as after a store change, leaves the serial and the busy marks alone, so a
    // running request still counts.
    if (!m_conversation || m_conversation->id() != conversation.id()) {
        // Answers still on their way belong to the conversation that asked: they are dropped, and
        // the buttons are free for this one.
        ++m_shownSerial;
        m_pins->setBusy(false);
        m_summarize->setBusy(false);
    }
    m_conversation = conversation;
    const bool direct = conversation.isDM() || conversation.isGroupDM();
    const bool xs = size == PrimaryViewSize::xs;
    const int side = xs ? hm::sideMarginXs : hm::sideMargin;
    m_row->setContentsMargins(side, 0, side - 8, 0);

    const QList<ConvTab> tabs = tabsFor(conversation, hasCanvas);
    m_title->setText(titleFor(conversation));
    // The name follows the same tab list as the strip, so it is a button exactly when there is an
    // About tab to open.
    static_cast<ChannelNameButton*>(m_nameButton)->setClickable(tabs.contains(ConvTab::about));
    // The button sizes itself from the title: the row has to hear that the title changed.
    m_nameButton->layout()->invalidate();
    m_nameButton->updateGeometry();

    m_members->setVisible(!direct && !xs);
    // The count is set even while the button is hidden, so it is right as soon as the button shows
    // again.
    m_members->setLabel(QString::number(conversation.memberCount()), keys::channelMemberCount);

    const bool starred = m_state->isStarred(conversation.id());
    m_star->setIcon(starred ? icons::star : icons::starBorder, false,
                    starred ? HeaderButton::Ink::gold : HeaderButton::Ink::muted);
    m_star->setToolTip(starred ? QStringLiteral("Unstar") : QStringLiteral("Star this conversation"));
    // The button has only an icon, so screen readers get the tooltip's words, which name what a
    // click will do now.
    m_star->setAccessibleName(m_star->toolTip());

    // Starting is offered only while the store knows of no huddle for this conversation.
    m_startHuddle->setVisible(!m_state->huddleFor(conversation.id()).has_value());
    // The comparison relies on the size values being declared from small to large. Below medium
    // the label is empty and the icon stands alone.
    m_summarize->setLabel(size >= PrimaryViewSize::medium ? QStringLiteral("Summarize") : QString(),
                          keys::summarizeButtonLabel);

    // The buttons are made again only when the list itself differs. Otherwise they would lose
    // keyboard focus on each call to show().
    if (tabs != m_tabs)
        rebuildTabs(tabs);
    // Sets all marks from the given tab, including those of buttons just made. setChecked does not
    // emit clicked, so this does not call selectTab again.
    for (ConvTabButton* button : std::as_const(m_tabButtons))
        button->setChecked(button->tab() == selected);
}

void ConversationHeader::rebuildTabs(const QList<ConvTab>& tabs)
{
    m_tabs = tabs;
    auto* strip = static_cast<QHBoxLayout*>(m_tabStrip->layout());
    for (ConvTabButton* button : std::as_const(m_tabButtons)) {
        // Taken out of the layout at once because the button itself lives a little longer. Left
        // in, it would still take up room and shift the positions used for the new tabs.
        strip->removeWidget(button);
        retireLater(button); // it may be the sender of the click that led here
    }
    m_tabButtons.clear();
    int at = 0;
    for (ConvTab tab : tabs) {
        auto* button = new ConvTabButton(tab, m_tabStrip);
        connect(button, &QAbstractButton::clicked, this, [this, button, tab] {
            // A click on the selected tab leaves it selected (the store hears no change).
            button->setChecked(true);
            if (m_state)
                m_state->selectTab(tab);
        });
        // Three tabs go in at 0, 1 and 2, and the stretch that was at 0 moves to 3.
        strip->insertWidget(at++, button);
        m_tabButtons.append(button);
    }
}

// Compares serials rather than conversation ids, so going away and coming back counts as a change
// too. Showing A, B and A again gives serials 1, 2 and 3: an answer asked for at 1 is dropped
// although A is on screen. The QPointer makes the check false once the header is gone.
StillAsked ConversationHeader::stillAsked() const
{
    return [self = QPointer<const ConversationHeader>(this), serial = m_shownSerial] {
        return self && self->m_shownSerial == serial;
    };
}

void ConversationHeader::openPins()
{
    // One load at a time; a second click while it runs does nothing.
    if (!m_state || !m_conversation || m_pins->isBusy())
        return;
    m_pins->setBusy(true);
    const StillAsked asked = stillAsked();
    const QPointer<HeaderButton> button(m_pins);
    // The lambda captures nothing and gets all it needs as parameters. Those are copied or moved
    // into the coroutine's frame, while captures would live in the temporary lambda and be gone
    // when the coroutine resumes.
    QCoro::Task<> call = [](QCoro::Task<QDialog*> task, QPointer<HeaderButton> b,
                            StillAsked asked) -> QCoro::Task<> {
        co_await std::move(task);
        // If another conversation is shown by now, show() has already freed the button and a new
        // load may hold it, so it is left alone.
        if (b && asked())
            b->setBusy(false);
    }(showPinnedMessages(this, m_state, *m_conversation, asked), button, asked);
    // Covers a task that ends with an exception before it reaches its own setBusy(false). The same
    // check applies, so a late failure does not free a newer load's button.
    startDetached(this, std::move(call), [button, asked](std::exception_ptr) {
        if (button && asked())
            button->setBusy(false);
    });
}

void ConversationHeader::startHuddle()
{
    if (!m_state || !m_conversation || m_startHuddle->isBusy())
        return;
    m_startHuddle->setBusy(true);
    const QPointer<HeaderButton> button(m_startHuddle);
    // Built like the one in openPins, with the button passed as a parameter so that it outlives
    // the lambda.
    QCoro::Task<> call = [](QCoro::Task<> task, QPointer<HeaderButton> b) -> QCoro::Task<> {
        co_await std::move(task);
        if (b)
            b->setBusy(false);
    }(m_state->startHuddle(m_conversation->id()), button);
    // Only a failure shows a notice. After a success the button goes away by itself, when show()
    // next finds a huddle for the conversation.
    startDetached(this, std::move(call), [this, button](std::exception_ptr) {
        if (button)
            button->setBusy(false);
        Notices::show(this, QStringLiteral("Couldn't start a huddle."));
    });
}

void ConversationHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const OstrelTheme& theme = OstrelTheme::of(this);
    p.fillRect(rect(), theme.surface);
    // The border lies on the last pixel row, which the layout's bottom margin of 1 keeps free of
    // child widgets. At a height of 90 that is row 89.
    p.fillRect(QRect(0, height() - 1, width(), 1), theme.border);
}

} // namespace ostrel
