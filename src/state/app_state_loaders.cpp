// AppState's quiet loaders: side data that fails without a word and keeps its old value.

#include "app_state.h"
#include "state_logging.h"

#include "kavro_api.h"

#include <QPointer>

#include <vector>

namespace ostrel {

// Loads side data in the background of the main view. Most loaders hand a request, a store step
// and a change set to one shared coroutine, which awaits the answer, checks that the object still
// exists, stores the value and then notifies. An empty change set means no notification, which is
// left to the code awaiting the loader. Member statuses have a loop of their own, because many
// requests run together there and a failed one is stored as an empty status.
template <typename T>
QCoro::Task<> AppState::_quietly(QCoro::Task<T> call, std::function<void(T&&)> store, ChangeSet what)
{
    QPointer<AppState> self(this);
    // Optional, so T needs no default constructor. Past the catch it holds a value, because a
    // failure has already returned.
    std::optional<T> value;
    try {
        value = co_await std::move(call);
    } catch (...) {
        qCDebug(lcState) << Q_FUNC_INFO
                         << "failed; carrying on without it:" << failureCode(std::current_exception());
        co_return;
    }
    // The store lambdas capture a bare this, so they may run only after this check.
    if (!self)
        co_return;
    store(std::move(*value));
    if (!what.isEmpty())
        _notify(what);
}

QCoro::Task<> AppState::loadDisplayPrefs()
{
    return _quietly<DisplayPrefs>(
        m_api->displayPrefs(), [this](DisplayPrefs&& prefs) { m_prefs = prefs; },
        ChangeSet(StoreChange::prefs));
}

QCoro::Task<> AppState::loadSidebarSort()
{
    // Any mode the client does not know is read as the default.
    return _quietly<QString>(
        m_api->sidebarSort(), [this](QString&& mode) { m_sidebar.setSort(sidebarSortFromName(mode)); },
        ChangeSet(StoreChange::prefs));
}

QCoro::Task<> AppState::loadMyStatus()
{
    return _quietly<UserStatus>(
        m_api->myStatus(), [this](UserStatus&& status) { m_side.setMyStatus(myId(), status); },
        ChangeSet(StoreChange::members));
}

QCoro::Task<> AppState::loadStarred()
{
    return _quietly<QStringList>(
        m_api->starred(), [this](QStringList&& ids) { m_sidebar.setStarred(ids); },
        ChangeSet(StoreChange::sideData));
}

QCoro::Task<> AppState::loadFrequentEmoji()
{
    return _quietly<QStringList>(
        m_api->frequentEmoji(), [this](QStringList&& names) { m_frequentEmoji = names; },
        ChangeSet(StoreChange::sideData));
}

QCoro::Task<> AppState::loadSavedSearches()
{
    return _quietly<QList<SavedSearch>>(
        m_api->savedSearches(),
        [this](QList<SavedSearch>&& searches) { m_side.setSavedSearches(std::move(searches)); },
        ChangeSet(StoreChange::sideData));
}

QCoro::Task<> AppState::loadAnnouncement()
{
    return _quietly<std::optional<Announcement>>(
        m_api->announcement(),
        [this](std::optional<Announcement>&& announcement) {
            m_side.setAnnouncement(std::move(announcement));
        },
        ChangeSet(StoreChange::sideData));
}

QCoro::Task<> AppState::loadApps()
{
    return _quietly<QList<App>>(
        m_api->apps(), [this](QList<App>&& apps) { m_apps = apps; }, ChangeSet(StoreChange::sideData));
}

QCoro::Task<> AppState::loadBookmarks(QString id)
{
    return _quietly<QList<Bookmark>>(
        m_api->listBookmarks(id),
        [this, id](QList<Bookmark>&& list) { m_side.setBookmarks(id, std::move(list)); },
        ChangeSet(StoreChange::sideData));
}

QCoro::Task<> AppState::_hydrateFiles(QString id)
{
    // Sends no notification: loadOlderMessages and uploadFile announce the side data themselves
    // once this returns, whether or not the files arrived.
    return _quietly<QList<KavroFile>>(
        m_api->conversationFiles(id), [this, id](QList<KavroFile>&& list) { m_side.setFiles(id, list); },
        ChangeSet());
}

QCoro::Task<> AppState::_hydrateCanvas(QString id)
{
    return _quietly<std::optional<Canvas>>(
        m_api->conversationCanvas(id),
        [this, id](std::optional<Canvas>&& canvas) { m_side.setCanvas(id, canvas); }, ChangeSet());
}

QCoro::Task<> AppState::_loadHuddle(QString id)
{
    return _quietly<std::optional<Huddle>>(
        m_api->huddle(id),
        [this, id](std::optional<Huddle>&& huddle) {
            // An answer without a huddle removes the stored entry, whereas a failed request never
            // gets here and leaves the entry as it was.
            if (huddle)
                m_data.huddles.insert(id, *huddle);
            else
                m_data.huddles.remove(id);
        },
        ChangeSet());
}

QCoro::Task<> AppState::loadStatusesFor(QStringList userIds)
{
    const QStringList wanted = m_side.statusesMissing(userIds);
    if (wanted.isEmpty())
        co_return;

    // Every request goes out before the first answer is awaited.
    std::vector<QCoro::Task<UserStatus>> fetches;
    fetches.reserve(wanted.size());
    for (const auto& id : wanted)
        fetches.push_back(m_api->userStatus(id));

    QPointer<AppState> self(this);
    QList<UserStatus> results;
    for (auto& fetch : fetches) {
        try {
            // Each fetch adds exactly one entry, failures included, so the two lists stay aligned
            // by index. If the second of three fails, index 1 holds an empty status and index 2
            // still belongs to the third id.
            results.append(co_await fetch);
        } catch (...) {
            qCDebug(lcState) << Q_FUNC_INFO
                             << "failed; carrying on without it:" << failureCode(std::current_exception());
            // Stored as the empty status, so this member is not asked for again.
            results.append(UserStatus());
        }
    }
    // One check after the loop is enough, because the loop itself touches only the coroutine's own
    // locals.
    if (!self)
        co_return;
    for (qsizetype i = 0; i < wanted.size(); ++i)
        m_side.setStatus(wanted.at(i), results.at(i));
    _notify(ChangeSet(StoreChange::members));
}

} // namespace ostrel
