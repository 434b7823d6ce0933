#include "conversation/conversation_area.h"

#include "app_state.h"
#include "common/element_keys.h"
#include "common/retire_later.h"
#include "conversation/async_tab.h"
#include "conversation/bookmarks_bar.h"
#include "conversation/conversation_header.h"
#include "conversation/huddle_bar.h"
#include "conversation/tab_bodies.h"
#include "shell/primary_view_size_scope.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"
#include "timeline/message_list.h"
#include "timeline/message_pane.h"

#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace ostrel {

namespace {
constexpr int kHuddleBarInset = 12;
} // namespace

ConversationArea::ConversationArea(AppState* state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(keys::conversationArea);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_empty = new QLabel(QStringLiteral("Select a conversation"), this);
    m_empty->setObjectName(keys::selectConversation);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(TextStyle::body.font());
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_empty, 1);

    m_header = new ConversationHeader(state, this);
    column->addWidget(m_header);

    auto* stackHost = new QWidget(this);
    m_stack = new QStackedLayout(stackHost);
    m_messagesPage = new QWidget(stackHost);
    auto* messages = new QVBoxLayout(m_messagesPage);
    messages->setContentsMargins(0, 0, 0, 0);
    messages->setSpacing(0);
    m_barsColumn = new QVBoxLayout;
    m_barsColumn->setContentsMargins(0, 0, 0, 0);
    m_barsColumn->setSpacing(0);
    messages->addLayout(m_barsColumn);
    // One pane for the area's life: its composer keeps each conversation's draft.
    m_pane = new MessagePane(state, m_messagesPage);
    messages->addWidget(m_pane, 1);
    m_stack->addWidget(m_messagesPage);
    column->addWidget(stackHost, 1);

    if (state)
        connect(state, &AppState::changed, this, &ConversationArea::sync);
    // The signal reports later changes alone, so the state that already exists is drawn here.
    sync(ChangeSet::everything());
}

namespace {

// The Tab stops inside `box` as they are drawn: left to right along a one-line bar (`row`), else
// top to bottom, then left to right. A scroll area that only carries a strip is no stop of its own.
QList<QWidget*> stopsIn(QWidget* box, bool row)
{
    QList<QWidget*> stops;
    if (!box)
        return stops;
    for (QWidget* w : box->findChildren<QWidget*>()) {
        if ((w->focusPolicy() & Qt::TabFocus) && !w->isWindow())
            stops.append(w);
    }
    std::stable_sort(stops.begin(), stops.end(), [box, row](QWidget* a, QWidget* b) {
        const QPoint pa = a->mapTo(box, QPoint());
        const QPoint pb = b->mapTo(box, QPoint());
        if (row || pa.y() == pb.y())
            return pa.x() < pb.x();
        return pa.y() < pb.y();
    });
    return stops;
}

} // namespace

void ConversationArea::scheduleTabOrder()
{
    if (std::exchange(m_orderPending, true))
        return;
    QMetaObject::invokeMethod(this, &ConversationArea::orderTabStops, Qt::QueuedConnection);
}

void ConversationArea::orderTabStops()
{
    m_orderPending = false;
    // The header's own buttons stay where they were made; everything made later goes after its last.
    QList<QWidget*> chain{m_header->summarizeButton()};
    chain += m_header->tabButtons();
    for (int i = 0; i < m_barsColumn->count(); ++i)
        chain += stopsIn(m_barsColumn->itemAt(i)->widget(), true);
    if (m_tabBody)
        chain += stopsIn(m_tabBody, false);
    if (m_pane->list())
        chain.append(m_pane->list());
    // The composer was made right after the header, so it follows the last of these.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

QWidget* ConversationArea::body() const
{
    return m_tab == ConvTab::messages ? m_messagesPage : m_tabBody;
}

// The size scope is looked up here rather than in the constructor, because a widget can get its
// final parent after it is built. When the scope is the same as before, nothing more is done, so
// hiding and showing again costs no sync.
void ConversationArea::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    PrimaryViewSizeScope* scope = PrimaryViewSizeScope::scopeOf(this);
    if (scope == m_scope)
        return;
    // Drops the connections from the old scope to this object; otherwise its size changes would go
    // on causing syncs. A scope that was destroyed meanwhile reads as null in the QPointer and
    // needs no disconnect.
    if (m_scope)
        disconnect(m_scope, nullptr, this, nullptr);
    m_scope = scope;
    if (scope)
        connect(scope, &PrimaryViewSizeScope::sizeChanged, this, [this] { sync(ChangeSet::everything()); });
    sync(ChangeSet::everything());
}

void ConversationArea::rebuildBars(const QString& conversationId, bool channel)
{
    // takeAt hands over the layout item, and deleting that item leaves its widget alive, so the
    // widget is retired separately.
    while (QLayoutItem* item = m_barsColumn->takeAt(0)) {
        retireLater(item->widget());
        delete item;
    }
    if (conversationId.isEmpty())
        return;
    if (channel)
        m_barsColumn->addWidget(new BookmarksBar(m_state, conversationId, m_messagesPage));
    // The huddle bar is a rounded strip set in from the pane's edges; it hides itself with no huddle.
    auto* holder = new QWidget(m_messagesPage);
    auto* inset = new QVBoxLayout(holder);
    inset->setContentsMargins(kHuddleBarInset, 8, kHuddleBarInset, 4);
    auto* bar = new HuddleBar(m_state, conversationId, holder);
    inset->addWidget(bar);
    // isHidden tells whether the bar itself was hidden. isVisible would also be false while the
    // holder is hidden, so the holder could never come back once it had gone.
    holder->setVisible(!bar->isHidden());
    // The holder is the context, so this connection ends with it after the next conversation
    // rebuilds the bars.
    connect(m_state, &AppState::changed, holder, [holder, bar] { holder->setVisible(!bar->isHidden()); });
    m_barsColumn->addWidget(holder);
}

void ConversationArea::sync(const ChangeSet& what)
{
    if (!m_state)
        return;
    // What can add or replace a tab stop (the header, the bars, the tab bodies) comes with these;
    // a message arriving changes none of them.
    const StoreChanges headerParts =
        StoreChange::conversations | StoreChange::selection | StoreChange::sideData | StoreChange::members;
    if (what.hasAny(headerParts))
        scheduleTabOrder();
    const std::optional<Conversation> conv = m_state->currentConv();
    m_empty->setVisible(!conv);
    m_header->setVisible(conv.has_value());
    m_stack->parentWidget()->setVisible(conv.has_value());
    const QString id = conv ? conv->id() : QString();
    const bool moved = id != m_conversationId;
    if (moved) {
        scheduleTabOrder();
        m_conversationId = id;
        rebuildBars(id, conv && !conv->isDM() && !conv->isGroupDM());
    }
    if (!conv) {
        showTabBody({}, ConvTab::messages);
        return;
    }
    const bool hasCanvas = m_state->hasCanvas(id);
    const ConvTab tab = m_state->selectedTab();
    if (moved || what.hasAny(headerParts))
        m_header->show(*conv, tab, hasCanvas, PrimaryViewSizeScope::of(this));
    if (moved || tab != m_tab) {
        showTabBody(id, tab);
        return;
    }
    // The bodies drawn from the store follow it; the fetched ones keep their load.
    const bool fromStore = tab == ConvTab::bookmarks || tab == ConvTab::about || tab == ConvTab::canvas;
    if (fromStore && what.hasAny(StoreChange::sideData | StoreChange::conversations))
        showTabBody(id, tab);
}

void ConversationArea::showTabBody(const QString& conversationId, ConvTab tab)
{
    scheduleTabOrder();
    m_tab = tab;
    if (m_tabBody) {
        m_stack->removeWidget(m_tabBody);
        retireLater(m_tabBody);
        m_tabBody = nullptr;
    }
    if (tab == ConvTab::messages || conversationId.isEmpty()) {
        m_stack->setCurrentWidget(m_messagesPage);
        return;
    }
    QWidget* host = m_stack->parentWidget();
    switch (tab) {
    case ConvTab::files:
        m_tabBody = makeFilesTab(m_state, conversationId, host);
        break;
    case ConvTab::pins:
        m_tabBody = makePinsTab(m_state, conversationId, host);
        break;
    case ConvTab::bookmarks:
        m_tabBody = makeBookmarksTab(m_state, conversationId, host);
        break;
    case ConvTab::about:
        if (const std::optional<Conversation> conv = m_state->currentConv())
            m_tabBody = makeAboutTab(*conv, host);
        break;
    case ConvTab::canvas:
        m_tabBody = makeCanvasTab(m_state, conversationId, host);
        break;
    case ConvTab::messages:
        break;
    }
    if (!m_tabBody) {
        m_stack->setCurrentWidget(m_messagesPage);
        return;
    }
    m_stack->addWidget(m_tabBody);
    m_stack->setCurrentWidget(m_tabBody);
    // A fetched body's list takes the keyboard once its rows are in.
    if (auto* fetched = qobject_cast<AsyncTab*>(m_tabBody))
        connect(fetched, &AsyncTab::settled, this, &ConversationArea::scheduleTabOrder);
}

void ConversationArea::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), OstrelTheme::of(this).surface);
}

} // namespace ostrel
