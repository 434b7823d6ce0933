/*
 * Shows one thread in a panel: header, message list or load failure, typing line and composer.
 * Store changes arrive in sync(), which starts a new list through showThread() when the
 * conversation or thread differs, then refreshes the header and the parts named by the change set.
 * Messages reach the list through configure(), which sync() queues so that several changes cost
 * one pass. Closing, resolving and retrying are asked of the store, and sync() shows what came of
 * them.
 */
#include "conversation/thread_panel.h"

#include "app_state.h"
#include "common/element_keys.h"
#include "common/glyph_icon.h"
#include "common/material_icons.h"
#include "common/notices.h"
#include "common/pane_header.h"
#include "common/retire_later.h"
#include "composer/composer.h"
#include "detached.h"
#include "store_changes.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"
#include "timeline/message_list.h"
#include "timeline/typing_line.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace ostrel {

namespace {

// "Resolved" on a pale green pill with a check-circle.
class ThreadResolvedBadge : public QWidget
{
public:
    // The font must be set before the width is measured, and paintEvent draws with that same font.
    // The parts are gap, icon, 4, text, gap: a text 50 pixels wide gives two gaps plus iconSmall
    // plus 54.
    explicit ThreadResolvedBadge(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(keys::threadResolvedBadge);
        setFont(TextStyle::smallStrong.font());
        setAccessibleName(text());
        setFixedSize(metrics::gap + metrics::iconSmall + 4 + fontMetrics().horizontalAdvance(text()) +
                         metrics::gap,
                     metrics::threads::badgeHeight);
    }
    static QString text() { return QStringLiteral("Resolved"); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QColor green = fixedColor(kResolvedGreen);
        p.setPen(Qt::NoPen);
        p.setBrush(fixedColor(kResolvedGreen, 26));
        p.drawRoundedRect(QRectF(rect()), metrics::radiusSmall, metrics::radiusSmall);
        const int icon = metrics::iconSmall;
        p.drawPixmap(QPoint(metrics::gap, (height() - icon) / 2),
                     glyphPixmap(icons::checkCircle, icon, green, false, devicePixelRatioF()));
        p.setPen(green);
        p.drawText(rect().adjusted(metrics::gap + icon + 4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   text());
    }
};

} // namespace

ThreadPanel::ThreadPanel(AppState* state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(keys::threadPanel);
    auto* column = new QVBoxLayout(this);
    // Room for the left border.
    column->setContentsMargins(1, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new PaneHeader(this);
    const OstrelTheme& theme = OstrelTheme::of(this);
    header->row()->addWidget(
        new PaneText(QStringLiteral("Thread"), theme.channelTitle.font(), PaneInk::text, header));
    QFont channelFont = theme.timestamp.font();
    channelFont.setPixelSize(13);
    m_channel = new PaneText({}, channelFont, PaneInk::muted, header);
    header->row()->addWidget(m_channel, 1);
    m_badge = new ThreadResolvedBadge(header);
    header->row()->addWidget(m_badge);
    m_toggle = new PaneButton(icons::checkCircleOutline, QStringLiteral("Resolve"), header);
    m_toggle->setObjectName(keys::threadResolveToggle);
    header->row()->addWidget(m_toggle);
    auto* close = new PaneButton(icons::close, {}, header);
    close->setObjectName(keys::threadClose);
    close->setToolTip(QStringLiteral("Close thread"));
    close->setAccessibleName(QStringLiteral("Close thread"));
    header->row()->addWidget(close);
    column->addWidget(header);

    m_failure = new QWidget(this);
    m_failure->setObjectName(keys::threadLoadFailed);
    {
        auto* failureColumn = new QVBoxLayout(m_failure);
        failureColumn->addStretch(1);
        auto* text = new PaneText(QStringLiteral("Couldn't load this thread."), TextStyle::body.font(),
                                  PaneInk::muted, m_failure);
        failureColumn->addWidget(text, 0, Qt::AlignHCenter);
        auto* retryButton = new PaneButton(icons::refresh, QStringLiteral("Retry"), m_failure);
        retryButton->setObjectName(keys::threadRetry);
        retryButton->setInk(PaneInk::link);
        failureColumn->addWidget(retryButton, 0, Qt::AlignHCenter);
        failureColumn->addStretch(1);
        connect(retryButton, &QAbstractButton::clicked, this, &ThreadPanel::retry);
    }
    // The failure line and the list take turns: showThread inserts the list at index 1, just above
    // this, both with stretch 1, and sync() shows one of the two.
    column->addWidget(m_failure, 1);

    m_typing = new TypingLine(this);
    m_typing->setObjectName(keys::threadTypingLine);
    column->addWidget(m_typing);

    // The button leaves its own look alone; badge and label change in syncHeader() once the
    // store's flag has.
    connect(m_toggle, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            startDetached(this, m_state->toggleThreadResolved());
    });
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            m_state->closeThread();
    });
    if (state) {
        connect(state, &AppState::changed, this, &ThreadPanel::sync);
        // The flag has already gone back; the member is told the change did not stick.
        connect(state, &AppState::threadResolveRefused, this, [this](bool resolving) {
            Notices::show(this, resolving ? QStringLiteral("Couldn't resolve this thread")
                                          : QStringLiteral("Couldn't reopen this thread"));
        });
    }
    // Runs last because sync() uses the widgets made above. With a thread already open it also
    // creates the list and the composer, which the constructor itself does not.
    sync(ChangeSet::everything());
}

void ThreadPanel::sync(const ChangeSet& what)
{
    if (!m_state)
        return;
    const QString id = m_state->selectedId().value_or(QString());
    const QString ts = m_state->threadTs().value_or(QString());
    if (ts.isEmpty())
        return; // closing: the screen removes the panel
    // m_threadTs begins empty and `ts` is not empty here, so the first pass goes through
    // showThread. The uses of m_list below depend on that.
    if (id != m_conversationId || ts != m_threadTs)
        showThread(id, ts);
    syncHeader();
    const bool failed = m_state->threadLoadFailed();
    m_failure->setVisible(failed);
    m_list->setVisible(!failed);
    if (what.hasAny(StoreChange::secondaryView | StoreChange::selection) && !m_configQueued) {
        // One configuration per turn of the event loop, as the conversation's list does.
        m_configQueued = true;
        // Three such changes in one turn queue a single call. configure() clears the flag as it
        // starts, so a later change can queue the next, and it reads the messages then, not now.
        QMetaObject::invokeMethod(this, &ThreadPanel::configure, Qt::QueuedConnection);
    }
    if (what.hasAny(StoreChange::members | StoreChange::prefs | StoreChange::sideData))
        m_list->contextChanged();
    if (what.hasAny(StoreChange::typing | StoreChange::prefs | StoreChange::secondaryView))
        m_typing->setNames(m_state->prefs().showTyping() ? m_state->typingInThread(id, ts) : QStringList());
}

void ThreadPanel::showThread(const QString& conversationId, const QString& threadTs)
{
    // Without these two lines each later sync() would take the thread for a new one and replace
    // the list.
    m_conversationId = conversationId;
    m_threadTs = threadTs;
    auto* column = static_cast<QVBoxLayout*>(layout());
    // Another thread starts a fresh list: no scroll position or list state is carried over. The old
    // list may be handling the click that opened this thread: it goes once that event has returned.
    retireLater(m_list);
    m_list = new MessageList(m_state, conversationId, QStringLiteral("threadlist-") + threadTs, this);
    column->insertWidget(1, m_list, 1);
    if (!m_composer) {
        // Unlike the list, the composer is made once, at the first thread, and redirected
        // afterwards. It goes to the end of the column, under the typing line.
        m_composer = new Composer(m_state, conversationId, threadTs, this);
        column->addWidget(m_composer);
        connect(m_composer, &Composer::pageRequested, this, [this](int direction) {
            // m_list is read when the signal comes, so paging moves the present list even if the
            // connection was made with an earlier one.
            if (m_list)
                m_list->scrollPage(direction);
        });
    } else {
        m_composer->setConversation(conversationId, threadTs);
    }
    // A new thread is configured at once, not a turn later. A call queued before this still
    // arrives and applies the store's current messages once more.
    m_configQueued = false;
    configure();
    // Opening a thread, from a summary, the threads list or activity, leaves the member in the
    // reply box.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Visibility is tested when the queued call runs, because the constructor can reach
            // showThread before the panel is on screen.
            if (m_composer && isVisible())
                m_composer->focusField();
        },
        Qt::QueuedConnection);
}

void ThreadPanel::syncHeader()
{
    const std::optional<Conversation> conv = m_state->currentConv();
    // A missing conversation counts as no channel, so the name is hidden as it is for direct and
    // group messages. A channel named "general" reads "#general".
    const bool channel = conv && !conv->isDM() && !conv->isGroupDM();
    m_channel->setText(channel ? QStringLiteral("#") + conv->name() : QString());
    m_channel->setVisible(channel);
    const bool resolved = m_state->threadResolved();
    // The badge tells what the thread is, the toggle what a click would do: a resolved thread
    // shows the badge beside "Reopen".
    m_badge->setVisible(resolved);
    if (resolved)
        m_toggle->setGlyph(icons::replay, QStringLiteral("Reopen"));
    else
        m_toggle->setGlyph(icons::checkCircleOutline, QStringLiteral("Resolve"));
}

void ThreadPanel::configure()
{
    m_configQueued = false;
    if (!m_state || !m_list)
        return;
    MessageList::Config config;
    config.messages = m_state->threadMessages();
    config.inThread = true;
    config.openAtNewest = true;
    m_list->setConfig(std::move(config));
}

// Asks for the same thread again, so sync() sees no new thread and keeps the existing list, which
// is shown again once the failure flag is down.
void ThreadPanel::retry()
{
    if (!m_state || m_threadTs.isEmpty())
        return;
    // A second failure lands in the store's flag again and the line stays.
    startDetached(this, m_state->openThread(m_threadTs));
}

void ThreadPanel::paintEvent(QPaintEvent*)
{
    const OstrelTheme& theme = OstrelTheme::of(this);
    QPainter p(this);
    p.fillRect(rect(), theme.surface);
    // This strip fills the 1-pixel left margin set in the constructor; without that margin the
    // children would cover it.
    p.fillRect(QRect(0, 0, 1, height()), theme.border);
}

void ThreadPanel::keyPressEvent(QKeyEvent* event)
{
    // Qt passes a key press up from a focused child that ignored it, so a child that uses Escape
    // itself keeps the thread open. Escape with a modifier goes on to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_state) {
        m_state->closeThread();
        return event->accept();
    }
    QWidget::keyPressEvent(event);
}

} // namespace ostrel
