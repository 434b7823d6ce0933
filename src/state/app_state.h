#pragma once
// AppState: the one observable store of the signed-in member's workspace.
//
// It owns the member's KavroApi, holds everything the views show, performs the server calls that
// change it and emits changed() ("notify") synchronously after each change; views read the getters
// and repaint. Writes are never applied locally: the server's events fold them in. Background loads
// fail quietly and keep the old value; the operations the member started let failures through to
// the caller, which decides what to show.
//
// Every coroutine here may outlive the store: each one re-checks a QPointer to the store after every
// await before touching it, and simply ends when the store is gone.

#include "announcement.h"
#include "app.h"
#include "bookmark.h"
#include "canvas.h"
#include "conversation.h"
#include "conversation_tabs.h"
#include "display_prefs.h"
#include "huddle.h"
#include "kavro_file.h"
#include "message.h"
#include "open_plan.h"
#include "profile.h"
#include "roster.h"
#include "saved_search.h"
#include "thread_row.h"
#include "user_status.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

class KavroApi;

// One member typing in one conversation, until `until`.
struct TypingEntry
{
    QString userId;
    QDateTime until;
};

class AppState : public QObject
{
    Q_OBJECT
public:
    // Takes ownership of `api`. The random source is seeded from the system.
    explicit AppState(KavroApi* api, QObject* parent = nullptr);
    // As above with a given random source (tests pass a seeded one).
    AppState(KavroApi* api, QRandomGenerator random, QObject* parent = nullptr);
    ~AppState() override;

    // ---- Start-up and selection ----

    // The start-up load: roster, presence, conversations, the quiet side loads, the timer, then the
    // first conversation. Finishes once that conversation is loaded. Errors of the roster, presence,
    // conversation and first history loads end it; the store is then left inert (timer stopped, no
    // socket), so a retried sign-in never leaves two stores talking to the server. Runs once.
    QCoro::Task<> bootstrap();
    // Replaces the conversation list in the server's order and notifies. An answer is applied only
    // when no reload started after it has been applied already. Errors reach the caller.
    QCoro::Task<> refreshConversations();
    // Selects `id`, shows what is loaded at once, then loads its history and side data and applies
    // the server's open plan. History errors reach the caller.
    QCoro::Task<> select(QString id);
    // Marks the selected conversation read up to its newest loaded message; quiet on failure.
    QCoro::Task<> markCurrentRead();
    // Asks the server to mark everything read, reloads the conversations and returns the number the
    // server cleared. Errors reach the caller.
    QCoro::Task<qint64> markAllRead();
    // Records the tab for the selected conversation; nothing without a selection.
    void selectTab(ConvTab tab);
    // "messages" or "people": the search panel's result tab.
    void setSearchTab(const QString& tab);

    // ---- Quiet loaders: store and notify on success; keep the old value on any failure ----

    QCoro::Task<> loadDisplayPrefs();
    QCoro::Task<> loadSidebarSort();
    QCoro::Task<> loadMyStatus();
    QCoro::Task<> loadStarred();
    QCoro::Task<> loadFrequentEmoji();
    QCoro::Task<> loadSavedSearches();
    QCoro::Task<> loadAnnouncement();
    QCoro::Task<> loadApps();
    QCoro::Task<> loadBookmarks(QString id);
    // Fetches, all at once, the statuses of the given members not fetched yet; a failed fetch is
    // stored as the empty status so that member is not asked for again. Notifies once.
    QCoro::Task<> loadStatusesFor(QStringList userIds);

    // ---- Reading ----

    [[nodiscard]] KavroApi* api() const { return m_api; }
    // Whether the store's own timer (and, once it exists, its socket) is running: from bootstrap on,
    // and never again after a failed bootstrap.
    [[nodiscard]] bool isRunning() const;

    [[nodiscard]] const QList<Conversation>& conversations() const { return m_conversations; }
    [[nodiscard]] const Roster& users() const { return m_users; }
    [[nodiscard]] const QHash<QString, QString>& presence() const { return m_presence; }
    [[nodiscard]] const QHash<QString, QList<Message>>& messages() const { return m_messages; }
    [[nodiscard]] const QHash<QString, QHash<QString, QList<KavroFile>>>& files() const { return m_files; }
    [[nodiscard]] const std::optional<QList<ThreadRow>>& threads() const { return m_threads; }
    [[nodiscard]] const QHash<QString, Huddle>& huddles() const { return m_huddles; }
    [[nodiscard]] const QSet<QString>& starred() const { return m_starred; }
    [[nodiscard]] const QList<SavedSearch>& savedSearches() const { return m_savedSearches; }
    [[nodiscard]] int threadsFocus() const { return m_threadsFocus; }
    [[nodiscard]] const std::optional<Announcement>& announcement() const { return m_announcement; }
    [[nodiscard]] const UserStatus& myStatus() const { return m_myStatus; }
    [[nodiscard]] const QHash<QString, UserStatus>& statuses() const { return m_statuses; }
    [[nodiscard]] const QHash<QString, QList<Bookmark>>& bookmarks() const { return m_bookmarks; }
    [[nodiscard]] const QHash<QString, QList<TypingEntry>>& typing() const { return m_typing; }
    [[nodiscard]] const std::optional<QString>& selectedId() const { return m_selectedId; }
    [[nodiscard]] const std::optional<QString>& threadTs() const { return m_threadTs; }
    [[nodiscard]] const QList<Message>& threadMessages() const { return m_threadMessages; }
    [[nodiscard]] const QString& lastReadAtSelect() const { return m_lastReadAtSelect; }
    [[nodiscard]] const std::optional<OpenPlan>& openPlan() const { return m_openPlan; }
    [[nodiscard]] const ConversationTabs& tabs() const { return m_tabs; }
    [[nodiscard]] const QHash<QString, Canvas>& canvases() const { return m_canvases; }
    [[nodiscard]] const DisplayPrefs& prefs() const { return m_prefs; }
    [[nodiscard]] const QString& sidebarSort() const { return m_sidebarSort; }
    [[nodiscard]] bool activeOnly() const { return m_activeOnly; }
    [[nodiscard]] const std::optional<QSet<QString>>& activeIds() const { return m_activeIds; }
    [[nodiscard]] bool hideMuted() const { return m_hideMuted; }
    [[nodiscard]] bool unreadsOnly() const { return m_unreadsOnly; }
    [[nodiscard]] bool showFullNames() const { return m_showFullNames; }
    [[nodiscard]] const QString& searchTab() const { return m_searchTab; }
    [[nodiscard]] const QList<App>& apps() const { return m_apps; }
    [[nodiscard]] const QSet<QString>& hiddenNavItems() const { return m_hiddenNavItems; }
    [[nodiscard]] const QStringList& frequentEmoji() const { return m_frequentEmoji; }
    [[nodiscard]] bool threadResolved() const { return m_threadResolved; }
    [[nodiscard]] const std::optional<QString>& profileUserId() const { return m_profileUserId; }
    [[nodiscard]] const std::optional<Profile>& profile() const { return m_profile; }
    [[nodiscard]] bool secondaryHidden() const { return m_secondaryHidden; }

    // The selected conversation, when it is in the list.
    [[nodiscard]] std::optional<Conversation> currentConv() const;
    // The selected conversation's loaded messages, oldest first; empty without a selection.
    [[nodiscard]] QList<Message> currentMessages() const;
    // Where the "new messages" divider goes: the open plan's divider when there is a plan, else the
    // first message by someone else newer than the read marker at selection time.
    [[nodiscard]] std::optional<QString> firstUnreadTs() const;
    // The tab to show for the selected conversation (Messages without a selection).
    [[nodiscard]] ConvTab selectedTab() const;

    [[nodiscard]] std::optional<Huddle> huddleFor(const QString& id) const;
    [[nodiscard]] QList<Bookmark> bookmarksFor(const QString& id) const;
    [[nodiscard]] std::optional<Canvas> canvasFor(const QString& id) const;
    [[nodiscard]] bool hasCanvas(const QString& id) const { return m_canvases.contains(id); }
    [[nodiscard]] QList<KavroFile> filesFor(const QString& id, const QString& messageTs) const;

signals:
    // "Notify": emitted synchronously after every change.
    void changed();

private:
    // Asks the server for its open plan and applies it if `id` is still selected; quiet on failure.
    QCoro::Task<> _applyOpen(QString id);
    // Marks `id` read up to `ts` on the server, then locally; quiet on failure.
    QCoro::Task<> _markRead(QString id, QString ts);
    // Replaces the conversation `id` by change(conversation) and notifies; nothing when not listed.
    void _patchConv(const QString& id, const std::function<Conversation(const Conversation&)>& change);
    // The same without notifying; returns whether the conversation was listed.
    bool _changeConv(const QString& id, const std::function<Conversation(const Conversation&)>& change);
    // The shape every quiet load shares: await `call`; on success hand the value to `store` and, when
    // `notify`, notify; on any failure (or once the store is gone) do nothing. Defined in
    // app_state_loaders.cpp.
    template <typename T>
    QCoro::Task<> _quietly(QCoro::Task<T> call, std::function<void(T&&)> store, bool notify = true);
    // Side loads of select; they store without notifying (select notifies at its end).
    QCoro::Task<> _hydrateFiles(QString id);
    QCoro::Task<> _hydrateCanvas(QString id);
    QCoro::Task<> _loadHuddle(QString id);

    // Live events attach here: the real-time socket (open, listen, reconnect with resync) is not
    // built yet, so bootstrap's step 5 opens nothing and nothing is listening for events.
    void _openSocket();
    // Stops everything that talks to the server on the store's own initiative: the timer and, once it
    // exists, the socket and any pending reopening. Used when bootstrap fails.
    void _shutDown();
    // One tick of the periodic timer: drops expired typing entries, notifies when any went.
    void _expireTyping();
    void _notify();

    KavroApi* m_api;

    QList<Conversation> m_conversations;
    Roster m_users;
    QHash<QString, QString> m_presence;
    QHash<QString, QList<Message>> m_messages;
    QHash<QString, QHash<QString, QList<KavroFile>>> m_files;
    std::optional<QList<ThreadRow>> m_threads;
    QHash<QString, Huddle> m_huddles;
    QSet<QString> m_starred;
    QList<SavedSearch> m_savedSearches;
    int m_threadsFocus = -1;
    std::optional<Announcement> m_announcement;
    UserStatus m_myStatus;
    QHash<QString, UserStatus> m_statuses;
    QHash<QString, QList<Bookmark>> m_bookmarks;
    // In the order each member was first recorded.
    QHash<QString, QList<TypingEntry>> m_typing;
    std::optional<QString> m_selectedId;
    std::optional<QString> m_threadTs;
    QList<Message> m_threadMessages;
    QString m_lastReadAtSelect;
    std::optional<OpenPlan> m_openPlan;
    QDateTime m_lastTypingSent = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    // Feeds reconnection jitter and client message ids.
    QRandomGenerator m_random;
    int m_reconnectAttempt = 0;
    ConversationTabs m_tabs;
    QHash<QString, Canvas> m_canvases;
    bool m_rosterRefreshing = false;
    DisplayPrefs m_prefs;
    QString m_sidebarSort = QStringLiteral("recent");
    bool m_activeOnly = false;
    std::optional<QSet<QString>> m_activeIds;
    bool m_hideMuted = false;
    bool m_unreadsOnly = false;
    bool m_showFullNames = false;
    QString m_searchTab = QStringLiteral("messages");
    QList<App> m_apps;
    QSet<QString> m_hiddenNavItems;
    QStringList m_frequentEmoji;
    bool m_threadResolved = false;
    std::optional<QString> m_profileUserId;
    std::optional<Profile> m_profile;
    bool m_secondaryHidden = false;

    // Expires typing entries every second from bootstrap on.
    QTimer m_typingTimer;
    bool m_bootstrapStarted = false;
    // Conversation reloads: the number of the last one started and of the last one applied.
    quint64 m_refreshStarted = 0;
    quint64 m_refreshApplied = 0;
};
