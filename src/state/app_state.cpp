// AppState construction, the simple readers and setters, the periodic timer and the shutdown path.

#include "app_state.h"

#include "detached.h"
#include "draft_store.h"
#include "kavro_api.h"
#include "message_list.h"
#include "socket_url.h"

#include <algorithm>

namespace ostrel {

AppState::AppState(KavroApi* api, QObject* parent)
    : AppState(api, QRandomGenerator::securelySeeded(), parent)
{}

// The socket URL is built anew whenever the connection asks, so it carries the token the client
// holds then. bounded() excludes its upper limit, hence the + 1: for a highest of 1000 the result
// runs from 0 to 1000. That callback draws from m_random, which the class declares, and so
// constructs, before m_realtime.
AppState::AppState(KavroApi* api, QRandomGenerator random, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_random(random)
    , m_realtime([api] { return realtimeSocketUrl(api->baseUrl(), api->token()); },
                 [this](qint64 highest) { return m_random.bounded(highest + 1); })
{
    Q_ASSERT(api);
    // As a QObject child the client is deleted in the base class destructor, after the destructor
    // body and the members, so m_realtime's raw pointer to it does not outlive it.
    api->setParent(this);
    // Only the interval is set here; the timer stays stopped, so isRunning() is false for a newly
    // built store.
    m_typingTimer.setInterval(1000);
    connect(&m_typingTimer, &QTimer::timeout, this, &AppState::_expireTyping);
    connect(&m_realtime, &RealtimeConnection::eventReceived, this, &AppState::_onEvent);
    connect(&m_realtime, &RealtimeConnection::reopened, this, [this] { startDetached(this, resync()); });
    connect(&m_realtime, &RealtimeConnection::reconnectScheduled, this, &AppState::reconnectScheduled);
    // Whatever ended the socket may have ended the kept-alive request connections as well.
    connect(&m_realtime, &RealtimeConnection::reconnectScheduled, this,
            [this] { m_api->dropIdleConnections(); });
    m_drafts =
        new DraftStore([this](QString id) { return loadDraft(std::move(id)); },
                       [this](QString id, QString text) { return saveDraft(std::move(id), std::move(text)); },
                       [this] { return _uuid4(); }, this);
}

AppState::~AppState()
{
    // Calls still waiting end now, while the store they report back to is whole: their callers see a
    // cancelled call, as after any failure, instead of waiting for ever on a client about to go.
    m_api->cancelPendingCalls();
}

bool AppState::isRunning() const
{
    return m_typingTimer.isActive();
}

const QString& AppState::myId() const
{
    return m_api->userId();
}

// Directly connected slots run inside this call and may read the getters, so callers finish
// changing the state before notifying.
void AppState::_notify(const ChangeSet& what)
{
    emit changed(what);
}

std::optional<Conversation> AppState::currentConv() const
{
    if (!m_data.selectedId)
        return std::nullopt;
    const auto it = std::find_if(m_data.conversations.cbegin(), m_data.conversations.cend(),
                                 [&](const Conversation& c) { return c.id() == *m_data.selectedId; });
    // A selected id can be missing from the list, so a selection alone does not guarantee a
    // conversation.
    if (it == m_data.conversations.cend())
        return std::nullopt;
    return *it;
}

QList<Message> AppState::currentMessages() const
{
    if (!m_data.selectedId)
        return {};
    return m_data.messages.value(*m_data.selectedId);
}

std::optional<QString> AppState::firstUnreadTs() const
{
    // A plan with an empty divider means no divider at all; it does not fall back to the local
    // calculation.
    if (m_openPlan) {
        if (m_openPlan->dividerTs().isEmpty())
            return std::nullopt;
        return m_openPlan->dividerTs();
    }
    return localDividerTs(currentMessages(), m_lastReadAtSelect, myId());
}

ConvTab AppState::selectedTab() const
{
    const auto conv = currentConv();
    if (!conv)
        return ConvTab::messages;
    return m_tabs.selectedFor(*conv, hasCanvas(conv->id()));
}

void AppState::selectTab(ConvTab tab)
{
    const auto conv = currentConv();
    if (!conv)
        return;
    // Views are notified only when the tab record reports a change.
    if (m_tabs.select(*conv, tab, hasCanvas(conv->id())))
        _notify(ChangeSet(StoreChange::selection));
}

void AppState::setSearchTab(SearchTab tab)
{
    if (tab == m_searchTab)
        return;
    m_searchTab = tab;
    _notify(ChangeSet(StoreChange::prefs));
}

std::optional<Huddle> AppState::huddleFor(const QString& id) const
{
    const auto it = m_data.huddles.constFind(id);
    if (it == m_data.huddles.constEnd())
        return std::nullopt;
    return *it;
}

QList<Bookmark> AppState::bookmarksFor(const QString& id) const
{
    return m_side.bookmarksFor(id);
}

std::optional<Canvas> AppState::canvasFor(const QString& id) const
{
    return m_side.canvasFor(id);
}

QList<KavroFile> AppState::filesFor(const QString& id, const QString& messageTs) const
{
    return m_side.filesFor(id, messageTs);
}

void AppState::_patchConv(const QString& id, const std::function<Conversation(const Conversation&)>& change)
{
    if (_changeConv(id, change))
        _notify(ChangeSet(StoreChange::conversations));
}

// Leaves notifying to the caller, so that several changes can share one notification.
bool AppState::_changeConv(const QString& id, const std::function<Conversation(const Conversation&)>& change)
{
    const auto it = std::find_if(m_data.conversations.begin(), m_data.conversations.end(),
                                 [&](const Conversation& c) { return c.id() == id; });
    if (it == m_data.conversations.end())
        return false;
    *it = change(*it);
    return true;
}

void AppState::_expireTyping()
{
    // Read once, so that every entry in this pass is judged against the same moment.
    const QDateTime now = _now();
    bool removed = false;
    for (auto it = m_data.typing.begin(); it != m_data.typing.end();) {
        // The comparison is strict: an entry whose until equals now survives this tick and goes on
        // the next, about a second later.
        removed |= it->removeIf([&](const TypingEntry& e) { return e.until < now; }) > 0;
        // erase() already returns the following iterator, so the loop advances by itself only when
        // the list is kept. Dropping emptied lists keeps conversations where nobody is typing from
        // piling up in the hash.
        it = it->isEmpty() ? m_data.typing.erase(it) : std::next(it);
    }
    if (removed)
        _notify(ChangeSet(StoreChange::typing));
}

void AppState::_shutDown()
{
    // Stopping the timer is also what makes isRunning() report false from here on.
    m_typingTimer.stop();
    m_realtime.closeForGood();
}

} // namespace ostrel
