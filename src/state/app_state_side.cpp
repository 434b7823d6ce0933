// AppState's side data: the secondary pane (thread or profile), followed threads and their keyboard
// focus, huddles, bookmarks, statuses, saved searches, the announcement, and creating or opening
// conversations.

#include "app_state.h"
#include "state_logging.h"

#include "kavro_api.h"

#include <QPointer>

#include <algorithm>

namespace ostrel {

namespace {

// Once a conversation exists on the server, bringing the list up to date and showing it are extras:
// their failures must not make the creation look failed.
QCoro::Task<> reloadAndSelect(QPointer<AppState> self, QString id)
{
    // Both callers check self just before the call, so it is not null here. The refresh and the
    // selection have separate try blocks, so a failed refresh does not skip the selection.
    try {
        co_await self->refreshConversations();
    } catch (...) {
        qCDebug(lcState) << Q_FUNC_INFO
                         << "failed; carrying on without it:" << failureCode(std::current_exception());
    }
    // The object may have been destroyed during the refresh, and select would then be called on
    // null.
    if (!self)
        co_return;
    try {
        co_await self->select(id);
    } catch (...) {
        qCDebug(lcState) << Q_FUNC_INFO
                         << "failed; carrying on without it:" << failureCode(std::current_exception());
    }
}

} // namespace

// ---- Secondary pane ----

SecondaryView AppState::secondaryView() const
{
    // Whether a thread is open is recorded in m_data, the rest of the pane's state in m_side, so
    // the one has to be passed to the other.
    return m_side.secondaryView(m_data.threadTs.has_value());
}

void AppState::toggleSecondaryView()
{
    if (m_side.toggleSecondaryHidden(m_data.threadTs.has_value()))
        _notify(ChangeSet(StoreChange::secondaryView));
}

void AppState::_evictSecondary()
{
    // The thread's state is split between m_data and m_side, so both are cleared. openThread and
    // openProfile call this first, which makes one replace the other. It does not notify: callers
    // do so after setting the new content, so a swap is announced once.
    m_data.threadTs.reset();
    m_data.threadMessages.clear();
    m_side.evictSecondary();
}

bool AppState::_isThreadOpen(const QString& id, const QString& ts) const
{
    // Both stored values are optional, so with nothing selected or no thread open the result is
    // false, even for empty arguments.
    return m_data.selectedId == id && m_data.threadTs == ts;
}

QCoro::Task<> AppState::openThread(QString ts)
{
    // A thread lives in a conversation: without a selection there is nothing to open.
    if (!m_data.selectedId)
        co_return;
    const QString id = *m_data.selectedId;
    // Taken before the requests start and handed to setThreadResolved with the answer, so that a
    // toggle made in between can be told apart from the state this call began with.
    const auto resolvedChange = m_side.resolvedChange();
    _evictSecondary();
    m_data.threadTs = ts;
    // Clears the failure of an earlier attempt, so reopening the same thread does not show it
    // while the new request runs.
    m_threadLoadFailure.reset();
    // Announced before the replies are requested, so the pane switches at once, with an empty
    // message list.
    _notify(ChangeSet(StoreChange::secondaryView));

    QPointer<AppState> self(this);
    QList<Message> replies;
    try {
        replies = co_await m_api->replies(id, ts);
    } catch (...) {
        // The pane must not pass an unloaded thread off as an empty one.
        if (self && _isThreadOpen(id, ts)) {
            // Stored with both conversation and timestamp, because the timestamp alone does not
            // say which conversation the failed thread was in.
            m_threadLoadFailure = std::pair{id, ts};
            _notify(ChangeSet(StoreChange::secondaryView));
        }
        // Rethrown even if the member has moved on, so whoever awaits this call learns of the
        // failure.
        throw;
    }
    // The member has opened something else (or another conversation) meanwhile.
    if (!self || !_isThreadOpen(id, ts))
        co_return;
    m_data.threadMessages = std::move(replies);
    _notify(ChangeSet(StoreChange::secondaryView));

    // The replies are already on display by now, so a failure to learn the resolved state is only
    // logged and does not fail the opening.
    bool resolved = false;
    try {
        resolved = co_await m_api->threadResolved(id, ts);
    } catch (...) {
        qCDebug(lcState) << Q_FUNC_INFO
                         << "failed; carrying on without it:" << failureCode(std::current_exception());
        co_return;
    }
    if (self && _isThreadOpen(id, ts) && m_side.setThreadResolved(resolvedChange, resolved))
        _notify(ChangeSet(StoreChange::secondaryView));
}

void AppState::closeThread()
{
    // Clears the whole pane, not just a thread; closeProfile does the same.
    _evictSecondary();
    _notify(ChangeSet(StoreChange::secondaryView));
}

QCoro::Task<> AppState::toggleThreadResolved()
{
    if (!m_data.selectedId || !m_data.threadTs)
        co_return;
    const QString id = *m_data.selectedId;
    const QString ts = *m_data.threadTs;
    const auto change = m_side.toggleThreadResolved();
    // Read after the flip, so this is the wanted state: a thread that was open gives true and
    // resolveThread is called. The same value is later passed to the undo and to the signal.
    const bool resolved = m_side.threadResolved();
    _notify(ChangeSet(StoreChange::secondaryView));

    QPointer<AppState> self(this);
    bool failed = false;
    try {
        if (resolved)
            co_await m_api->resolveThread(id, ts);
        else
            co_await m_api->reopenThread(id, ts);
    } catch (...) {
        qCDebug(lcState) << Q_FUNC_INFO
                         << "failed; carrying on without it:" << failureCode(std::current_exception());
        failed = true;
    }
    // Flip back only this toggle, on the same thread, while nothing has replaced its value.
    if (failed && self && _isThreadOpen(id, ts) && m_side.undoThreadResolved(change, resolved))
        _notify(ChangeSet(StoreChange::secondaryView));
    // Sent even when the undo did not apply or another thread is open by now, so the member still
    // hears that the change was refused.
    if (failed && self)
        emit threadResolveRefused(resolved);
}

QCoro::Task<> AppState::openProfile(QString userId)
{
    _evictSecondary();
    m_side.openProfile(userId);
    // Shows the pane for this member before the profile arrives.
    _notify(ChangeSet(StoreChange::secondaryView));

    QPointer<AppState> self(this);
    Profile profile;
    try {
        profile = co_await m_api->userProfile(userId);
    } catch (...) {
        qCDebug(lcState) << Q_FUNC_INFO
                         << "failed; carrying on without it:" << failureCode(std::current_exception());
        // Shown with empty fields rather than as an error.
        profile = Profile();
    }
    // The user id goes along with the answer, so a profile that arrives after the pane has moved
    // to someone else can be turned down.
    if (self && m_side.setProfile(userId, profile))
        _notify(ChangeSet(StoreChange::secondaryView));
}

void AppState::closeProfile()
{
    _evictSecondary();
    _notify(ChangeSet(StoreChange::secondaryView));
}

// ---- Followed threads ----

QCoro::Task<> AppState::loadThreads()
{
    QPointer<AppState> self(this);
    std::optional<QList<ThreadRow>> rows;
    try {
        rows = co_await m_api->threads();
    } catch (...) {
        qCDebug(lcState) << Q_FUNC_INFO
                         << "failed; carrying on without it:" << failureCode(std::current_exception());
    }
    if (!self)
        co_return;
    // An empty list is a real answer and replaces the old rows. Only a failure leaves the optional
    // unset and the old rows in place.
    if (rows)
        m_side.setThreads(std::move(*rows));
    // Sent after a failure as well, unlike in the quiet loaders, so observers learn that the
    // attempt is over.
    _notify(ChangeSet(StoreChange::sideData));
}

void AppState::focusThread()
{
    if (m_side.focusFirstThread())
        _notify(ChangeSet(StoreChange::sideData));
}

void AppState::moveThreadsFocus(int delta)
{
    if (m_side.moveThreadsFocus(delta))
        _notify(ChangeSet(StoreChange::sideData));
}

QCoro::Task<std::optional<QString>> AppState::openFocusedThread()
{
    const auto focused = m_side.focusedThread();
    if (!focused)
        co_return std::nullopt;
    // A copy of its own, because the row is still read after the awaits, when the thread list may
    // have been replaced.
    const ThreadRow row = *focused;
    QPointer<AppState> self(this);
    co_await select(row.id());
    // Another conversation was chosen while this one loaded: its thread is not opened there.
    if (!self || m_data.selectedId != row.id())
        co_return std::nullopt;
    // A failure to load the replies throws from here, so the caller then gets the exception and no
    // timestamp.
    co_await openThread(row.ts());
    co_return row.ts();
}

// ---- Huddles ----

QCoro::Task<> AppState::startHuddle(QString id)
{
    QPointer<AppState> self(this);
    // Nothing is stored before the answer, so a failed call throws to the caller and leaves the
    // huddle map untouched.
    const Huddle huddle = co_await m_api->startHuddle(id);
    if (!self)
        co_return;
    m_data.huddles.insert(id, huddle);
    _notify(ChangeSet(StoreChange::sideData));
}

QCoro::Task<> AppState::toggleHuddleMute(QString id)
{
    QPointer<AppState> self(this);
    const Huddle huddle = co_await m_api->toggleHuddleMute(id);
    if (!self)
        co_return;
    m_data.huddles.insert(id, huddle);
    _notify(ChangeSet(StoreChange::sideData));
}

QCoro::Task<> AppState::leaveHuddle(QString id)
{
    QPointer<AppState> self(this);
    const auto huddle = co_await m_api->leaveHuddle(id);
    if (!self)
        co_return;
    // The entry stays only while someone is left in the huddle: an answer with two participants is
    // stored, one with none, or no huddle at all, removes it.
    if (huddle && !huddle->participants().isEmpty())
        m_data.huddles.insert(id, *huddle);
    else
        m_data.huddles.remove(id);
    _notify(ChangeSet(StoreChange::sideData));
}

// ---- Bookmarks ----

QCoro::Task<> AppState::addBookmark(QString id, QString link, QString title)
{
    QPointer<AppState> self(this);
    auto list = co_await m_api->addBookmark(id, link, title);
    if (!self)
        co_return;
    // The list in the server's answer replaces the local one, so there is no local edit to undo if
    // the request fails.
    m_side.setBookmarks(id, std::move(list));
    _notify(ChangeSet(StoreChange::sideData));
}

QCoro::Task<> AppState::removeBookmark(QString id, QString bookmarkId)
{
    QPointer<AppState> self(this);
    auto list = co_await m_api->removeBookmark(id, bookmarkId);
    if (!self)
        co_return;
    m_side.setBookmarks(id, std::move(list));
    _notify(ChangeSet(StoreChange::sideData));
}

// ---- Statuses ----

QCoro::Task<> AppState::setStatus(QString emoji, QString text, std::optional<QString> expiresAt)
{
    QPointer<AppState> self(this);
    const UserStatus kept = co_await m_api->setStatus(emoji, text, expiresAt);
    if (!self)
        co_return;
    // Stores the status the server returned, not the one sent, in case the two differ.
    m_side.setMyStatus(myId(), kept);
    _notify(ChangeSet(StoreChange::members));
}

QCoro::Task<> AppState::clearStatus()
{
    QPointer<AppState> self(this);
    co_await m_api->clearStatus();
    if (!self)
        co_return;
    m_side.setMyStatus(myId(), UserStatus());
    _notify(ChangeSet(StoreChange::members));
}

QCoro::Task<> AppState::setMyDisplayName(QString name)
{
    QPointer<AppState> self(this);
    const QString kept = co_await m_api->updateDisplayName(name);
    if (!self)
        co_return;
    // Uses the name as the server kept it. If the member's own record is not loaded, nothing is
    // replaced, but the notification still goes out.
    if (const User* me = m_data.users.find(myId()))
        m_data.users.replace(me->withName(kept));
    _notify(ChangeSet(StoreChange::members));
}

// ---- Saved searches ----

QCoro::Task<> AppState::saveSearch(QString name, QString query)
{
    QPointer<AppState> self(this);
    co_await m_api->saveSearch(name, query);
    if (!self)
        co_return;
    // The save itself hands back no list, so the list is fetched again. That load is quiet, so its
    // failure does not make a successful save look failed.
    co_await loadSavedSearches();
}

QCoro::Task<> AppState::deleteSavedSearch(QString id)
{
    QPointer<AppState> self(this);
    co_await m_api->deleteSavedSearch(id);
    if (!self)
        co_return;
    m_side.removeSavedSearch(id);
    _notify(ChangeSet(StoreChange::sideData));
}

// ---- Announcement ----

QCoro::Task<> AppState::dismissAnnouncement()
{
    if (!m_side.announcement())
        co_return;
    // Copied before the dismissal below, since restoring it after a failed request needs the full
    // announcement.
    const Announcement dismissed = *m_side.announcement();
    const auto change = m_side.dismissAnnouncement();
    _notify(ChangeSet(StoreChange::sideData));

    QPointer<AppState> self(this);
    bool failed = false;
    try {
        co_await m_api->dismissAnnouncement();
    } catch (...) {
        qCDebug(lcState) << Q_FUNC_INFO
                         << "failed; carrying on without it:" << failureCode(std::current_exception());
        failed = true;
    }
    // Puts the copy back only if the restore is accepted for this particular dismissal, and
    // notifies only then.
    if (failed && self && m_side.restoreAnnouncement(*change, dismissed))
        _notify(ChangeSet(StoreChange::sideData));
}

// ---- Conversations and members ----

QCoro::Task<> AppState::createChannel(QString name)
{
    QPointer<AppState> self(this);
    const Conversation created = co_await m_api->createChannel(name);
    if (!self)
        co_return;
    // A failed creation has already thrown to the caller. From here on failures are only logged.
    co_await reloadAndSelect(self, created.id());
}

QCoro::Task<> AppState::openDM(QString userId)
{
    QPointer<AppState> self(this);
    // Built before the await: a braced list inside a co_await expression trips g++ 12.
    const QStringList members{userId};
    const Conversation dm = co_await m_api->openDM(members);
    if (!self)
        co_return;
    co_await reloadAndSelect(self, dm.id());
}

QCoro::Task<QStringList> AppState::channelMemberIds(QString id)
{
    QPointer<AppState> self(this);
    const auto members = co_await m_api->channelMembers(id);
    // The ids live in the coroutine's own copy of the answer, so they can be returned even when
    // the object is gone.
    if (!self)
        co_return members.userIds;
    // The fresh member count is written into the stored conversation as a side effect of asking
    // for the ids.
    _patchConv(id, [&](const Conversation& c) { return c.copyWith({.memberCount = members.memberCount}); });
    for (const auto& userId : members.userIds)
        refreshRosterIfUnknown(userId);
    co_return members.userIds;
}

} // namespace ostrel
