/*
 * Shows one conversation at a time in a column whose parts are made once, except for the list.
 * Store changes arrive in sync, which swaps in a new list and points the composer at the new
 * conversation when the selection moves, and which queues at most one configure at a time for
 * message changes. configure hands the list the current messages and the place to open at, then
 * ends in showLoadState, which picks the visible parts from the load state and from whether there
 * are messages. The spinner's timer takes the same path through configure.
 */
#include "timeline/message_pane.h"

#include "app_state.h"
#include "common/dialog_frame.h"
#include "common/drop_shadow.h"
#include "common/element_keys.h"
#include "common/glyph_icon.h"
#include "common/material_icons.h"
#include "common/pane_header.h"
#include "common/retire_later.h"
#include "common/spinner.h"
#include "composer/composer.h"
#include "detached.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"
#include "timeline/message_list.h"
#include "timeline/typing_line.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace ostrel {

namespace {

// The 64-pixel circle of the empty state on the raised surface, with a divider-coloured line, the
// resting shadow and the forum icon; painted from the current theme, so it follows a colour switch.
class EmptyDisc : public QWidget
{
public:
    explicit EmptyDisc(QWidget* parent)
        : QWidget(parent)
    {
        // The widget is larger than the disc by the shadow's margins, so the shadow is painted
        // inside it and not cut off at its edge.
        const QMargins room = dropShadowMargins(OstrelTheme::of(this).shadowResting);
        setFixedSize(kSide + room.left() + room.right(), kSide + room.top() + room.bottom());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const OstrelTheme& theme = OstrelTheme::of(this);
        const QMargins room = dropShadowMargins(theme.shadowResting);
        // A 1-pixel pen straddles the outline, so the outline runs half a pixel inside the
        // 64-pixel square: it goes from 0.5 to 63.5, and the stroke covers 0 to 64.
        const QRectF disc(room.left() + 0.5, room.top() + 0.5, kSide - 1, kSide - 1);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        paintDropShadow(p, disc, disc.width() / 2, theme.shadowResting);
        p.setPen(QPen(theme.border, 1));
        p.setBrush(theme.dialogSurface);
        p.drawEllipse(disc);
        // The disc's corner sits on a half pixel; adding 17.5 gives a whole 18, and 18 + 28 + 18
        // fills the 64, so the icon is centred on whole pixels.
        p.drawPixmap(disc.topLeft() + QPointF(17.5, 17.5),
                     glyphPixmap(icons::speechBubbles, 28, theme.isDark ? theme.accent : theme.brand, true,
                                 devicePixelRatioF()));
    }

private:
    static constexpr int kSide = 64;
};

// "No messages yet" under the disc, its texts re-inked when the colours change.
class EmptyState : public QWidget
{
public:
    explicit EmptyState(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(keys::messageListEmpty);
        auto* column = new QVBoxLayout(this);
        column->addStretch(1);
        column->addWidget(new EmptyDisc(this), 0, Qt::AlignHCenter);
        // The disc's widget reaches below the visible disc by the shadow's bottom margin. Taking
        // that off keeps the title 16 pixels under the disc itself.
        column->addSpacing(16 - dropShadowMargins(OstrelTheme::of(this).shadowResting).bottom());
        // Both labels start without a colour; ink sets them once the two exist.
        m_title = plainLabel(QStringLiteral("No messages yet"),
                             TextStyle{TextStyle::Family::text, 17, QFont::Black}.font(), QColor());
        m_title->setAlignment(Qt::AlignHCenter);
        column->addWidget(m_title);
        column->addSpacing(4);
        m_hint = plainLabel(QStringLiteral("Say hello and start the conversation."),
                            TextStyle::caption.font(), QColor());
        m_hint->setAlignment(Qt::AlignHCenter);
        column->addWidget(m_hint);
        column->addStretch(1);
        ink();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        // ink changes only the labels' palettes, so it does not bring this event back to the
        // widget.
        if (event->type() == QEvent::PaletteChange)
            ink();
    }

private:
    void ink()
    {
        const OstrelTheme& theme = OstrelTheme::of(this);
        for (auto [label, color] : {std::pair{m_title, theme.text}, std::pair{m_hint, theme.textMuted}}) {
            QPalette p = label->palette();
            p.setColor(QPalette::WindowText, color);
            label->setPalette(p);
            label->setForegroundRole(QPalette::WindowText);
        }
    }

    QLabel* m_title;
    QLabel* m_hint;
};

} // namespace

// Without a store there is no composer and no connection, and the closing sync returns at once.
// That sync uses the widgets made here, so it has to stay the last step.
MessagePane::MessagePane(AppState* state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(keys::messagePane);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_empty = new EmptyState(this);
    column->addWidget(m_empty, 1);

    m_loading = new QWidget(this);
    m_loading->setObjectName(keys::messagesLoading);
    {
        auto* box = new QVBoxLayout(m_loading);
        box->addWidget(new Spinner(metrics::timeline::historySpinner, m_loading), 0, Qt::AlignCenter);
    }
    // A hidden widget takes no room in a box layout, so these parts can all have stretch 1 and the
    // visible one fills the space.
    m_loading->setVisible(false);
    column->addWidget(m_loading, 1);

    // The failure line: centred in the pane when nothing is loaded, a strip under the list when an
    // earlier load's messages are still shown.
    m_failure = new QWidget(this);
    {
        auto* box = new QVBoxLayout(m_failure);
        box->setContentsMargins(0, metrics::gap, 0, metrics::gap);
        box->addStretch(1);
        auto* failureLine = new QWidget(m_failure);
        failureLine->setObjectName(keys::messagesLoadFailed);
        auto* line = new QHBoxLayout(failureLine);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(metrics::gap);
        line->addStretch(1);
        line->addWidget(new PaneText(QStringLiteral("Couldn't load messages."), TextStyle::body.font(),
                                     PaneInk::muted, failureLine));
        auto* retry = new PaneButton(icons::refresh, QStringLiteral("Retry"), failureLine);
        retry->setObjectName(keys::messagesRetry);
        retry->setInk(PaneInk::link);
        // The conversation is read at the click, not when the button is made, so one button serves
        // whichever conversation is selected by then.
        connect(retry, &QAbstractButton::clicked, this, [this] {
            if (m_state && !m_conversationId.isEmpty())
                startDetached(this, m_state->select(m_conversationId));
        });
        line->addWidget(retry);
        line->addStretch(1);
        box->addWidget(failureLine);
        box->addStretch(1);
    }
    m_failure->setVisible(false);
    // The list and this part have equal stretch and would share the height between them;
    // showLoadState caps this one when both are visible.
    column->addWidget(m_failure, 1);

    m_spinnerDelay = new QTimer(this);
    m_spinnerDelay->setSingleShot(true);
    m_spinnerDelay->setInterval(metrics::timeline::spinnerDelayMs);
    // The flag stays set after the timer has fired, so later passes keep the spinner up until the
    // load ends or the selection moves.
    connect(m_spinnerDelay, &QTimer::timeout, this, [this] {
        m_spinnerDue = true;
        configure();
    });
    m_typing = new TypingLine(this);
    column->addWidget(m_typing);
    // One composer for the pane: it keeps each conversation's draft as the selection moves.
    if (state) {
        m_composer = new Composer(state, {}, {}, this);
        m_composer->setVisible(false);
        column->addWidget(m_composer);
        // m_list is looked up when the request comes, because it is replaced with each
        // conversation and is null when none is selected.
        connect(m_composer, &Composer::pageRequested, this, [this](int direction) {
            if (m_list)
                m_list->scrollPage(direction);
        });
    }
    if (state)
        connect(state, &AppState::changed, this, &MessagePane::sync);
    // The signal reports only later changes; this call picks up a conversation that is already
    // selected.
    sync(ChangeSet::everything());
}

// A moved selection is handled at once, message changes wait for a queued configure, and changes
// to members, preferences or side data go straight to the list.
void MessagePane::sync(const ChangeSet& what)
{
    if (!m_state)
        return;
    const std::optional<Conversation> conv = m_state->currentConv();
    // An empty id stands for no selection, here and in m_conversationId.
    const QString id = conv ? conv->id() : QString();
    auto* column = static_cast<QVBoxLayout*>(layout());
    if (id != m_conversationId) {
        m_conversationId = id;
        if (m_composer) {
            m_composer->setConversation(id);
            m_composer->setVisible(!id.isEmpty());
        }
        // A fresh list per conversation: at the bottom, nothing new, nothing applied. The old one may
        // be handling the click that changed the selection: it goes once that event has returned.
        retireLater(m_list);
        m_list = nullptr;
        // The wait belongs to the old conversation: left running, it could bring up the new one's
        // spinner too early.
        m_spinnerDelay->stop();
        m_spinnerDue = false;
        if (!id.isEmpty()) {
            m_list = new MessageList(m_state, id, QStringLiteral("msglist-") + id, this);
            // Index 0 puts the list above the other parts, which are already in the column.
            column->insertWidget(0, m_list, 1);
            // The new list is filled now, so it does not stand empty until the next turn of the
            // event loop. A pass queued earlier still arrives and then works on this list, as
            // configure reads the members afresh.
            m_configQueued = false;
            configure();
        }
    }
    if (!m_list) {
        m_empty->setVisible(false);
        m_loading->setVisible(false);
        m_failure->setVisible(false);
        return;
    }
    const bool mine = what.touchesMessagesOf(id) || what.has(StoreChange::selection);
    if (mine && !m_configQueued) {
        // One configuration per turn of the event loop: a burst of events costs one pass over
        // the rows, and the arrivals of the burst are counted together.
        m_configQueued = true;
        QMetaObject::invokeMethod(this, &MessagePane::configure, Qt::QueuedConnection);
    }
    if (what.hasAny(StoreChange::members | StoreChange::prefs | StoreChange::sideData))
        m_list->contextChanged();
    // With the preference off the line gets no names, so switching it off also clears those
    // already shown.
    if (what.hasAny(StoreChange::typing | StoreChange::prefs | StoreChange::selection))
        m_typing->setNames(m_state->prefs().showTyping() ? m_state->typingInConversationOnly(id)
                                                         : QStringList());
}

void MessagePane::configure()
{
    // Cleared before the early return: left set, it would keep sync from queueing any further
    // pass. The store or the list can be gone by the time a queued call runs.
    m_configQueued = false;
    if (!m_state || !m_list)
        return;
    {
        MessageList::Config config;
        config.messages = m_state->currentMessages();
        config.unreadFromTs = m_state->firstUnreadTs();
        const std::optional<OpenPlan>& plan = m_state->openPlan();
        if (plan && !plan->startAt().isEmpty())
            config.openAtTs = plan->startAt();
        config.openAtNewest = plan ? plan->startAtNewest() : true;
        // A message someone asked to open (a search hit) goes before the server's plan.
        const auto& openAt = m_state->openAtRequest();
        // The serial tells a new request from one already handled. With 6 remembered and 7 in the
        // store this pass is new and flashes the row; the next finds 7 on both sides and only
        // repeats the target in the config.
        const bool newRequest =
            openAt && openAt->conversationId == m_conversationId && openAt->serial != m_openAtSerial;
        // Read before setConfig, while the list still reports the place it had applied before this
        // pass.
        const bool askedAgain = newRequest && m_list->appliedOpenTs() == openAt->ts;
        if (openAt && openAt->conversationId == m_conversationId) {
            config.openAtTs = openAt->ts;
            config.openAtNewest = false;
            m_openAtSerial = openAt->serial;
        }
        // Taken here because the next line moves config away.
        const bool empty = config.messages.isEmpty();
        m_list->setConfig(std::move(config));
        // The same message again: the list already stands at it once, so bring it back by hand.
        if (askedAgain)
            m_list->scrollToRow(openAt->ts);
        if (newRequest)
            m_list->flashRow(openAt->ts);
        showLoadState(empty);
    }
}

// Needs both the store and the list, which configure has checked. During an empty load whose delay
// has not run out, the list and the three notices are all hidden, so their area stays blank.
void MessagePane::showLoadState(bool empty)
{
    const AppState::HistoryLoad load = m_state->historyLoad(m_conversationId);
    if (load != AppState::HistoryLoad::loading) {
        // A load that has ended, well or badly, ends the wait too, so the next load gets its full
        // delay.
        m_spinnerDelay->stop();
        m_spinnerDue = false;
    } else if (empty && !m_spinnerDue && !m_spinnerDelay->isActive()) {
        // Started once per wait: a restart on each pass would let a stream of changes keep pushing
        // the spinner back.
        m_spinnerDelay->start();
    }
    const bool failed = load == AppState::HistoryLoad::failed;
    m_list->setVisible(!empty);
    m_empty->setVisible(empty && load == AppState::HistoryLoad::loaded);
    m_loading->setVisible(empty && load == AppState::HistoryLoad::loading && m_spinnerDue);
    m_failure->setVisible(failed);
    // Beside shown messages the line takes only its own height.
    m_failure->setMaximumHeight(empty ? QWIDGETSIZE_MAX : m_failure->minimumSizeHint().height());
}

} // namespace ostrel
