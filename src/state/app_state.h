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
#include "message_edit.h"
#include "open_plan.h"
#include "profile.h"
#include "realtime_connection.h"
#include "roster.h"
#include "saved_search.h"
#include "search_tab.h"
#include "secondary_view.h"
#include "side_data.h"
#include "sidebar_model.h"
#include "store_changes.h"
#include "thread_row.h"
#include "user_status.h"
#include "workspace_data.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>

namespace ostrel {

class DraftStore;
class KavroApi;
class SpellChecker;
class UploadProgress;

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
    // The search panel's result tab.
    void setSearchTab(SearchTab tab);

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
    // The signed-in member's id, "" before the client knows it.
    [[nodiscard]] const QString& myId() const;
    // Whether the store's own timer (and, once it exists, its socket) is running: from bootstrap on,
    // and never again after a failed bootstrap.
    [[nodiscard]] bool isRunning() const;

    [[nodiscard]] const QList<Conversation>& conversations() const { return m_data.conversations; }
    [[nodiscard]] const Roster& users() const { return m_data.users; }
    [[nodiscard]] const QHash<QString, QString>& presence() const { return m_data.presence; }
    [[nodiscard]] const QHash<QString, QList<Message>>& messages() const { return m_data.messages; }
    [[nodiscard]] const QHash<QString, QHash<QString, QList<KavroFile>>>& files() const
    {
        return m_side.files();
    }
    [[nodiscard]] const std::optional<QList<ThreadRow>>& threads() const { return m_side.threads(); }
    [[nodiscard]] const QHash<QString, Huddle>& huddles() const { return m_data.huddles; }
    [[nodiscard]] const QSet<QString>& starred() const { return m_sidebar.starred(); }
    [[nodiscard]] const QList<SavedSearch>& savedSearches() const { return m_side.savedSearches(); }
    [[nodiscard]] int threadsFocus() const { return m_side.threadsFocus(); }
    [[nodiscard]] const std::optional<Announcement>& announcement() const { return m_side.announcement(); }
    [[nodiscard]] const UserStatus& myStatus() const { return m_side.myStatus(); }
    [[nodiscard]] const QHash<QString, UserStatus>& statuses() const { return m_side.statuses(); }
    [[nodiscard]] const QHash<QString, QList<Bookmark>>& bookmarks() const { return m_side.bookmarks(); }
    [[nodiscard]] const QHash<QString, QList<TypingEntry>>& typing() const { return m_data.typing; }
    [[nodiscard]] const std::optional<QString>& selectedId() const { return m_data.selectedId; }
    [[nodiscard]] const std::optional<QString>& threadTs() const { return m_data.threadTs; }
    [[nodiscard]] const QList<Message>& threadMessages() const { return m_data.threadMessages; }
    [[nodiscard]] const QString& lastReadAtSelect() const { return m_lastReadAtSelect; }
    [[nodiscard]] const std::optional<OpenPlan>& openPlan() const { return m_openPlan; }
    [[nodiscard]] const ConversationTabs& tabs() const { return m_tabs; }
    [[nodiscard]] const QHash<QString, Canvas>& canvases() const { return m_side.canvases(); }
    [[nodiscard]] const DisplayPrefs& prefs() const { return m_prefs; }
    [[nodiscard]] SidebarSort sidebarSort() const { return m_sidebar.sort(); }
    [[nodiscard]] bool activeOnly() const { return m_sidebar.activeOnly(); }
    [[nodiscard]] const std::optional<QSet<QString>>& activeIds() const { return m_sidebar.activeIds(); }
    [[nodiscard]] bool hideMuted() const { return m_sidebar.hideMuted(); }
    [[nodiscard]] bool unreadsOnly() const { return m_sidebar.unreadsOnly(); }
    [[nodiscard]] bool showFullNames() const { return m_sidebar.showFullNames(); }
    [[nodiscard]] SearchTab searchTab() const { return m_searchTab; }
    [[nodiscard]] const QList<App>& apps() const { return m_apps; }
    [[nodiscard]] const QSet<QString>& hiddenNavItems() const { return m_sidebar.hiddenNavItems(); }
    [[nodiscard]] const QStringList& frequentEmoji() const { return m_frequentEmoji; }
    [[nodiscard]] bool threadResolved() const { return m_side.threadResolved(); }
    [[nodiscard]] const std::optional<QString>& profileUserId() const { return m_side.profileUserId(); }
    [[nodiscard]] const std::optional<Profile>& profile() const { return m_side.profile(); }
    [[nodiscard]] bool secondaryHidden() const { return m_side.secondaryHidden(); }

    // How the history of a conversation stands: asked for and not answered yet, failed (refused or
    // unreachable), or answered (perhaps with no messages). Answered for one never asked for.
    enum class HistoryLoad {
        loading,
        failed,
        loaded,
    };
    [[nodiscard]] HistoryLoad historyLoad(const QString& id) const
    {
        return m_historyLoads.value(id, HistoryLoad::loaded);
    }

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
    [[nodiscard]] bool hasCanvas(const QString& id) const { return m_side.hasCanvas(id); }
    [[nodiscard]] QList<KavroFile> filesFor(const QString& id, const QString& messageTs) const;

    // ---- Live events and messaging ----

    // Catches up after the socket reopened: reloads the roster, presence and conversations, then
    // selects the selected conversation again (or the first one when it is gone), which reloads its
    // history and closes an open thread. Every step fails quietly. Notifies at the end.
    QCoro::Task<> resync();
    // Reloads the roster when `userId` is neither empty, the bot, known, nor already being looked for
    // by a reload started here. Not awaited; a failed reload changes nothing.
    void refreshRosterIfUnknown(const QString& userId);
    // The display names of the members typing in `conversationId` now, the signed-in member
    // excluded, in the order each was first recorded.
    [[nodiscard]] QStringList typingIn(const QString& conversationId) const;
    // Whether the real-time socket is open (a typing signal can go out).
    [[nodiscard]] bool isSocketOpen() const;
    // Consecutive failed reopenings so far, 0 to 5.
    [[nodiscard]] int reconnectAttempt() const { return m_realtime.reconnectAttempt(); }
    // The real-time connection the store listens to. Tests feed frames through it and watch its
    // socket.
    [[nodiscard]] RealtimeConnection& realtime() { return m_realtime; }
    // Every composer's drafts, thread box text and messages on their way to the server.
    [[nodiscard]] DraftStore& drafts() { return *m_drafts; }
    [[nodiscard]] const RealtimeConnection& realtime() const { return m_realtime; }
    // Where "now" comes from for the typing rules; an empty function means the system clock. A seam
    // for tests that step time themselves.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Sends `text`, as given, to the selected conversation (a reply when `threadTs` is set) with a
    // fresh client message id. Gives the message the server stored, or nothing when nothing was sent
    // (no selection, or only white space). Server errors reach the caller; the store changes only
    // when the server's event arrives.
    QCoro::Task<std::optional<Message>> send(QString text, QString threadTs = {});
    // The same for a conversation the caller names (a composer sends where it was written, whatever is
    // selected by then). Nothing for an empty id or only white space.
    // `clientMsgId` is the one the outbox gave the message at Enter; a fresh one when empty.
    QCoro::Task<std::optional<Message>> sendTo(QString conversationId, QString text, QString threadTs = {},
                                               QString clientMsgId = {});
    // Typed mentions (against the roster) and bare links to their wire form.
    [[nodiscard]] QString toWire(const QString& text) const;
    // Replaces the message's text; gives the edited message. Errors reach the caller.
    QCoro::Task<Message> editMessage(Message message, QString text);
    QCoro::Task<> deleteMessage(Message message);
    // Removes the member's reaction `name` when they chose it, else adds it and records the emoji as
    // used (quietly, not awaited).
    QCoro::Task<> toggleReaction(Message message, QString name);
    QCoro::Task<> saveMessage(Message message);
    QCoro::Task<> pinMessage(Message message);
    // "ostrel://archives/{conversation}/p{ts without the point}".
    [[nodiscard]] QString permalink(const Message& message) const;
    // Marks the message's conversation unread from the message and reloads the conversations. The
    // member stays in the conversation, its divider at the message; it is not marked read again until
    // they select a conversation. The mark's errors reach the caller; a failed reload does not.
    QCoro::Task<> markUnreadFrom(Message message);
    // The message's earlier versions. Errors reach the caller.
    QCoro::Task<QList<MessageEdit>> editHistory(QString conversationId, QString ts);
    // What loading an older page did: how many messages it added in front, and whether the server
    // has still older ones.
    struct OlderPage
    {
        qsizetype added = 0;
        bool hasMore = false;
    };
    // Loads the page of messages of `conversationId` older than `before` and puts what is new in
    // front of the loaded messages (messages that arrived meanwhile stay), then notifies. Errors
    // reach the caller.
    QCoro::Task<OlderPage> loadOlderMessages(QString conversationId, QString before);
    // The saved draft, "" when there is none or on any failure.
    QCoro::Task<QString> loadDraft(QString conversationId);
    // Stores the draft; failures are ignored.
    QCoro::Task<> saveDraft(QString conversationId, QString text);
    // Whether the conversation has a saved draft, as far as this run has loaded or saved one
    // (the sidebar marks it); changes notify the conversation list.
    [[nodiscard]] bool hasDraft(const QString& conversationId) const
    {
        return m_drafted.contains(conversationId);
    }
    // Sends the typing signal for the selected conversation, at most once every 3 seconds and only
    // while the socket is open; `threadTs` names the thread whose composer is typing ("" for the
    // conversation itself). Returns whether a signal went out.
    bool notifyTyping(const QString& threadTs = {});
    // Uploads the file at `localPath`, streamed from disk under its own name, into the conversation
    // (as a reply in the thread `threadTs` when given), then reloads that conversation's files and
    // notifies. The target is what the caller chose, whatever is selected by the time the upload
    // runs. Nothing without a conversation; upload errors, an unreadable file included, reach the
    // caller.
    QCoro::Task<> uploadFile(QString conversationId, QString localPath, QString threadTs = {});
    // The same, reporting to `progress` and stopping when it is cancelled (the upload then fails with
    // OperationCanceledError and the files are not reloaded).
    QCoro::Task<> uploadFile(QString conversationId, QString localPath, QString threadTs,
                             QPointer<UploadProgress> progress);

    // ---- Sidebar model and display preferences ----

    // The conversations the sidebar lists, filtered and sorted. Read on every repaint, so the result
    // is kept until the conversations, the roster, the filters or the sort mode change.
    [[nodiscard]] QList<Conversation> sidebarConversations() const;
    // Shown at once and saved, put back when the save fails unless a later change has replaced it.
    // The current mode is ignored.
    QCoro::Task<> setSidebarSort(SidebarSort mode);
    // Turning it on (re)loads the conversations active in the past 30 days; until they have loaded,
    // or when that load fails, the filter lets everything through.
    QCoro::Task<> setActiveOnly(bool on);
    void setHideMuted(bool on);
    void setUnreadsOnly(bool on);
    void setShowFullNames(bool on);

    // Stepping over the conversations in the server's order (not the sidebar's); each finishes when
    // the selection it makes has loaded.
    QCoro::Task<> selectNextUnread();
    QCoro::Task<> selectPrevUnread();
    QCoro::Task<> selectNextNavItem();
    QCoro::Task<> selectPrevNavItem();

    // "home", then "threads" and "activity" unless hidden.
    [[nodiscard]] QStringList visibleNavItems() const;
    // The n-th visible item counting from 1; none outside the list.
    [[nodiscard]] std::optional<QString> navItemAt(int n) const;
    [[nodiscard]] bool isNavHidden(const QString& item) const { return m_sidebar.isNavHidden(item); }
    // Hides a shown item or shows a hidden one; kept in memory only.
    void toggleNavItem(const QString& item);

    [[nodiscard]] bool isStarred(const QString& id) const { return m_sidebar.isStarred(id); }
    // Stars or unstars at once and tells the server; a refusal undoes this change only, and only
    // while no later toggle of the same conversation has replaced it.
    QCoro::Task<> toggleStar(QString id);

    // The built-in bot for its id, else the roster entry; none when unknown.
    [[nodiscard]] std::optional<User> user(const QString& id) const;
    // The display name, "unknown" for an unknown member.
    [[nodiscard]] QString displayName(const QString& id) const;
    // The author name shown on messages and in people lists (real names when showFullNames is on).
    [[nodiscard]] QString nameFor(const QString& id) const;
    // A channel's name, or a direct message's other members (or "{own name} (you)").
    [[nodiscard]] QString sidebarLabel(const Conversation& conversation) const;
    // Roster members whose names or email contain the trimmed query, ignoring case.
    [[nodiscard]] QList<User> peopleMatching(const QString& query) const;

    // Applies the given preferences at once and saves only those keys. The server's answer replaces
    // the whole set, except keys a later call has set; a failure puts back only the keys this call
    // sent, only where they still hold the value it set, and nothing once a later call's answer
    // has arrived.
    QCoro::Task<> updateDisplayPrefs(DisplayPrefs::Changes changes);
    QCoro::Task<> toggleFormattingToolbar();
    // Moves one section of the sidebar (drop positions count before the move) and saves the order.
    QCoro::Task<> reorderSection(int oldIndex, int newIndex);

    // ---- Side data and secondary views ----

    // none while hidden; else a profile before a thread.
    [[nodiscard]] SecondaryView secondaryView() const;
    // Hides or shows the pane while a thread or a profile is open.
    void toggleSecondaryView();
    // Opens the thread of `ts` in the selected conversation (closing a profile), then loads its
    // replies and whether it is resolved; answers for a thread no longer open are dropped. Reply
    // errors reach the caller; nothing happens without a selection.
    QCoro::Task<> openThread(QString ts);
    // Closes whatever the pane shows.
    void closeThread();
    // Flips the open thread's resolved flag at once and tells the server; a refusal flips it back
    // while the same thread is open and no later toggle has happened.
    QCoro::Task<> toggleThreadResolved();
    // Opens the member's profile (closing a thread); a profile that fails to load is shown empty.
    QCoro::Task<> openProfile(QString userId);
    void closeProfile();

    // The followed threads; a failure keeps the old list. Notifies either way.
    QCoro::Task<> loadThreads();
    // Focus on the first followed thread, or none when there is none.
    void focusThread();
    // Moves the focus by `delta` rows, clamped; from no focus to the first row.
    void moveThreadsFocus(int delta);
    // Selects the focused thread's conversation, opens the thread and gives its ts; none without a
    // valid focus.
    QCoro::Task<std::optional<QString>> openFocusedThread();

    // The huddle calls store the server's answer under the conversation. Errors reach the caller.
    QCoro::Task<> startHuddle(QString id);
    QCoro::Task<> toggleHuddleMute(QString id);
    // Removes the conversation's huddle when the answer has no one left in it.
    QCoro::Task<> leaveHuddle(QString id);

    // Both replace the conversation's bookmarks with the complete list answered. Errors reach the
    // caller.
    QCoro::Task<> addBookmark(QString id, QString link, QString title);
    QCoro::Task<> removeBookmark(QString id, QString bookmarkId);

    // The member's own status as the server kept it. Errors reach the caller.
    QCoro::Task<> setStatus(QString emoji, QString text, std::optional<QString> expiresAt = std::nullopt);
    QCoro::Task<> clearStatus();

    // Saves the member's display name; the name the server kept replaces the member's display and
    // real name in the roster. Errors reach the caller.
    QCoro::Task<> setMyDisplayName(QString name);

    // Saves, then reloads the saved searches quietly. Save errors reach the caller.
    QCoro::Task<> saveSearch(QString name, QString query);
    QCoro::Task<> deleteSavedSearch(QString id);

    // Hides the announcement at once and tells the server; a refusal brings it back unless another
    // announcement has arrived meanwhile.
    QCoro::Task<> dismissAnnouncement();

    // Creates a public channel, reloads the conversations and selects it. Only the creation's errors
    // reach the caller: once the channel exists, a failed reload or load leaves it selected as far
    // as it got.
    QCoro::Task<> createChannel(QString name);
    // Opens (or finds) the direct message with the member, reloads the conversations and selects
    // it; errors as for createChannel.
    QCoro::Task<> openDM(QString userId);
    // Loads the channel's member ids, records its member count and looks up unknown members.
    // Errors reach the caller.
    QCoro::Task<QStringList> channelMemberIds(QString id);

    // ---- Spelling ----

    // The spell checker the composers use, set by the application; none in a store without one
    // (the composers then check nothing). The store does not own it.
    void setSpellChecker(SpellChecker* checker);
    [[nodiscard]] SpellChecker* spellChecker() const;

    // ---- Threads and activity ----

    // Whether the open thread's replies failed to load (it is open but shows nothing real).
    [[nodiscard]] bool threadLoadFailed() const;
    // The display names of the members typing in the thread `threadTs` of `conversationId` now, the
    // signed-in member excluded.
    [[nodiscard]] QStringList typingInThread(const QString& conversationId, const QString& threadTs) const;
    // The display names of the members typing in `conversationId` itself now, not in one of its
    // threads (the thread panel names those), the signed-in member excluded.
    [[nodiscard]] QStringList typingInConversationOnly(const QString& conversationId) const;

    // ---- Opening a conversation at a message (search hits, notifications) ----

    // Selects `conversationId` unless it is selected already, then loads older pages of its history,
    // each joining on to what is loaded, until the loaded messages reach back to `ts` (or the history
    // begins, or openAtMaxMessages more have been loaded), and asks the message list to bring that
    // message into view. The last call wins: an earlier one still loading stops, and so does one whose
    // conversation the member has left meanwhile. Selection errors reach the caller; a failed older page
    // only stops the loading, and the message is brought into view if it is loaded by then.
    QCoro::Task<> openConversationAt(const QString& conversationId, const QString& ts);
    // The message the last openConversationAt asked to bring into view; `serial` grows with every
    // request, so asking for the same message again is a new request. Kept while its conversation is
    // selected; gone once another one is.
    struct OpenAtRequest
    {
        QString conversationId;
        QString ts;
        quint64 serial = 0;
    };
    [[nodiscard]] const std::optional<OpenAtRequest>& openAtRequest() const { return m_openAt; }
    // How many older messages one openConversationAt loads at most before it gives up on reaching the
    // message, and how many it asks for per page.
    static constexpr int openAtMaxMessages = 10000;
    static constexpr int openAtPageSize = 200;

signals:
    // "Notify": emitted synchronously after every change, naming what changed.
    void changed(const ostrel::ChangeSet& what);
    // A reopening of the real-time socket was scheduled `delayMs` from now; `attempt` is the number of
    // consecutive failures it follows (0 for the first).
    void reconnectScheduled(qint64 delayMs, int attempt);
    // The server refused to resolve (`resolving`) or reopen the open thread.
    void threadResolveRefused(bool resolving);

    // ---- Desktop integration ----

    // A message not seen before arrived on the socket (after the store has folded it in and
    // notified). The member's own messages arrive here too.
    void messageArrived(const ostrel::Message& message);

private:
    // Asks the server for its open plan and applies it if `id` is still selected; quiet on failure.
    QCoro::Task<> _applyOpen(QString id);
    // Marks `id` read up to `ts` on the server, then locally; quiet on failure.
    QCoro::Task<> _markRead(QString id, QString ts);
    // Replaces the conversation `id` by change(conversation) and notifies; nothing when not listed.
    void _patchConv(const QString& id, const std::function<Conversation(const Conversation&)>& change);
    // The same without notifying; returns whether the conversation was listed.
    bool _changeConv(const QString& id, const std::function<Conversation(const Conversation&)>& change);
    // The shape every quiet load shares: await `call`; on success hand the value to `store` and,
    // unless `what` is empty, notify with it; on any failure (or once the store is gone) do nothing. Defined
    // in app_state_loaders.cpp.
    template <typename T>
    QCoro::Task<> _quietly(QCoro::Task<T> call, std::function<void(T&&)> store, ChangeSet what);
    // Side loads of select; they store without notifying (select notifies at its end).
    QCoro::Task<> _hydrateFiles(QString id);
    QCoro::Task<> _hydrateCanvas(QString id);
    QCoro::Task<> _loadHuddle(QString id);

    // Stops everything that talks to the server on the store's own initiative: the timer, the socket
    // and any pending reopening. Used when bootstrap fails.
    void _shutDown();
    // One tick of the periodic timer: drops expired typing entries, notifies when any went.
    void _expireTyping();
    void _notify(const ChangeSet& what);

    KavroApi* m_api;

    // What live events fold into: conversations, roster, presence, messages, huddles, typing, the
    // selection and the open thread.
    WorkspaceData m_data;

    // Threads, profiles, bookmarks, canvases, files, statuses, saved searches, the announcement.
    SideData m_side;
    DraftStore* m_drafts = nullptr;
    QString m_lastReadAtSelect;
    // The conversation the member marked unread and is still in: live messages do not mark it read.
    QString m_heldUnreadId;
    std::optional<OpenPlan> m_openPlan;
    QHash<QString, HistoryLoad> m_historyLoads;
    QDateTime m_lastTypingSent = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    // Feeds reconnection jitter and client message ids.
    QRandomGenerator m_random;
    // Opened by bootstrap; its events go to _onEvent, each reopening starts a resync.
    RealtimeConnection m_realtime;
    ConversationTabs m_tabs;
    bool m_rosterRefreshing = false;
    DisplayPrefs m_prefs;
    SearchTab m_searchTab = SearchTab::messages;
    QList<App> m_apps;
    QStringList m_frequentEmoji;

    // Expires typing entries every second from bootstrap on.
    QTimer m_typingTimer;
    bool m_bootstrapStarted = false;
    // Conversation reloads: the number of the last one started and of the last one applied.
    quint64 m_refreshStarted = 0;
    quint64 m_refreshApplied = 0;

    // ---- Live events and messaging ----

    // Folds one server event into the store, runs what it asks for and notifies; malformed events
    // are dropped whole.
    void _onEvent(const QJsonObject& event);
    QCoro::Task<> _afterConversationDeleted(QString id);
    QCoro::Task<> _reloadRoster();
    // Reloads the conversation list without awaiting it. Requests made while a reload is in flight
    // share one further reload, started when that one ends, so a burst of events costs two reloads.
    void _reloadConversationsSoon();
    QCoro::Task<> _reloadConversationsLoop();
    // Marks `id` read up to `ts` without awaiting it. While a mark for `id` is in flight, newer
    // ones wait and only the newest goes out after it: the same end state, one request per burst.
    void _markReadSoon(const QString& id, const QString& ts);
    QCoro::Task<> _markReadLoop(QString id, QString ts);
    // Whether `userId` is the signed-in member; an empty id never is.
    [[nodiscard]] bool _isMe(const QString& userId) const;
    // The conversation a message belongs to: its own, else the selected one.
    [[nodiscard]] QString _conversationOf(const Message& message) const;
    [[nodiscard]] QString _uuid4();
    [[nodiscard]] QDateTime _now() const;

    bool m_conversationsReloading = false;
    bool m_conversationsReloadAgain = false;
    // Per conversation with a read mark in flight: the newest `ts` waiting to be marked next ("" for
    // none).
    QHash<QString, QString> m_readMarksWaiting;
    // Where "now" comes from; tests drive typing with their own clock.
    std::function<QDateTime()> m_clock;
    QSet<QString> m_drafted; // conversations whose saved draft is not empty
    void _noteDraft(const QString& conversationId, const QString& text);

    // ---- Sidebar model and display preferences ----

    // Selects the next or previous unread conversation, or the next or previous one at all.
    QCoro::Task<> _stepUnread(int direction);
    QCoro::Task<> _stepConversation(int direction);

    // The filters, sort mode, stars and navigation items, the cached list and their change numbers.
    SidebarModel m_sidebar;
    // Display preference saves: the number of the last one started and of the last one answered,
    // and per key the save that last set it.
    quint64 m_prefsSaves = 0;
    quint64 m_prefsApplied = 0;
    QHash<QString, quint64> m_prefsKeyChanges;

    // ---- Side data and secondary views ----

    // Closes the thread and the profile and shows the pane again, without notifying.
    void _evictSecondary();
    // Whether the thread of `ts` in conversation `id` is the one open.
    [[nodiscard]] bool _isThreadOpen(const QString& id, const QString& ts) const;

    // ---- Spelling ----
    QPointer<SpellChecker> m_spellChecker;

    // ---- Threads and activity ----

    // The conversation and root of the thread whose replies failed to load, while it is open.
    std::optional<std::pair<QString, QString>> m_threadLoadFailure;

    // ---- Opening a conversation at a message ----

    QCoro::Task<> _openConversationAt(QString conversationId, QString ts, quint64 serial);
    std::optional<OpenAtRequest> m_openAt;
    quint64 m_openAtSerial = 0;
};

} // namespace ostrel
