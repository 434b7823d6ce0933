#pragma once
// KavroApi: the client's only door to the workspace server's REST interface.
//
// Every call is a QCoro::Task. A status of 400 or more throws ApiError; no answer at all (refused,
// reset, a redirect to another origin) throws TransportError; an answer that cannot be read (bad
// bytes for its charset, not a JSON object, a required key missing or mistyped) throws DecodeError.
// Ids are percent-encoded per path segment and per query value, so plain ids go out unchanged and
// nothing an id holds can change which endpoint is called. Nothing here is ever logged.
// Only a GET may go out twice: every other request is sent exactly once, and a connection that
// closes before its answer is a TransportError (RemoteHostClosedError), never a silent resend.
// Destroying the client abandons the calls in flight: they never complete, so no awaiting coroutine
// resumes inside an owner that is being torn down.

#include "display_prefs.h"
#include "upload_progress.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace ostrel {

namespace http {
class OneShotBody;
}

// The records the calls answer with; the calls' callers include the ones they read.
class Announcement;
class App;
class Bookmark;
class Canvas;
class CanvasUnfurl;
class ClipTranscript;
class Conversation;
class Huddle;
class KavroFile;
class Message;
class MessageEdit;
class OpenPlan;
class Profile;
class SavedSearch;
class SearchResults;
class ThreadRow;
class User;
class UserStatus;

class KavroApi : public QObject
{
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // The answer of channelMembers.
    struct ChannelMembers
    {
        qint64 memberCount = 0;
        QStringList userIds;
    };

    // `baseUrl`: scheme, host and optional port, without a trailing slash.
    explicit KavroApi(QString baseUrl, QObject* parent = nullptr);
    // Cancels the calls still waiting (cancelPendingCalls()).
    ~KavroApi() override;

    // Ends every call still waiting for its answer: each throws a TransportError with
    // OperationCanceledError to its caller at once. A call waiting when its client goes would otherwise
    // never resume, and its coroutine (with every caller above it) would stay in memory for good.
    void cancelPendingCalls();
    // Runs the event loop until no call is waiting or `limit` has passed (then the calls stay
    // waiting); true when none is left. For the end of the run, so a last save still gets out.
    bool waitForPendingCalls(std::chrono::milliseconds limit);
    // The same without stopping the caller's event loop: ends, true, once no call is waiting, or
    // false once `limit` has passed (or the client is gone). For signing out.
    QCoro::Task<bool> settlePendingCalls(std::chrono::milliseconds limit);

    // A call that makes no progress (no byte sent or received) for this long ends as a transport
    // failure; an upload that keeps sending keeps its call alive.
    static constexpr std::chrono::milliseconds kTransferTimeout{30000};
    // The largest answer read into memory (file downloads stream to their sink and are not capped).
    static constexpr qint64 kMaxAnswerBytes = 32 * 1024 * 1024;
    // For tests: the same rule with another limit, for the calls started from now on.
    void setTransferTimeout(std::chrono::milliseconds limit) { m_transferTimeout = limit; }
    // Closes the kept-alive connections no call is using, so the next calls open new ones: after
    // the socket found the link dead, those connections are likely dead too.
    void dropIdleConnections();

    [[nodiscard]] const QString& baseUrl() const { return m_baseUrl; }
    // Empty until sign-in.
    [[nodiscard]] const QString& token() const { return m_token; }
    [[nodiscard]] bool hasToken() const { return !m_token.isEmpty(); }
    [[nodiscard]] const QString& userId() const { return m_userId; }
    [[nodiscard]] const QString& tenantId() const { return m_tenantId; }
    [[nodiscard]] const QString& displayName() const { return m_displayName; }
    // True while the display name is one the server made up.
    [[nodiscard]] bool displayNameAuto() const { return m_displayNameAuto; }

    // The code exchange sets these; a client resumed from elsewhere (or a test) may set them directly.
    void setToken(const QString& token) { m_token = token; }
    void setIdentity(const QString& userId, const QString& tenantId)
    {
        m_userId = userId;
        m_tenantId = tenantId;
    }
    void setDisplayName(const QString& name, bool madeUp)
    {
        m_displayName = name;
        m_displayNameAuto = madeUp;
    }

    // Only "Authorization" (nothing without a token): sent with a member's avatar photo.
    [[nodiscard]] Headers imageHeaders() const;
    // Where a member's avatar photo is loaded from (with imageHeaders()).
    [[nodiscard]] QString photoUrl(const QString& userId, int size) const;

    // Sign-in.
    // Exchanges the one-time code (already normalised) and stores token, ids and display name.
    QCoro::Task<> ssoExchange(QString code);
    // Ends the held token on the server, waiting at most about `limit` for the answer. Best effort:
    // never throws; true when the server took it.
    QCoro::Task<bool> signOut(std::chrono::milliseconds limit);
    // The name the server kept; also stored in displayName(), and displayNameAuto() is cleared.
    QCoro::Task<QString> updateDisplayName(QString name);

    // Start-up and opening a conversation.
    QCoro::Task<QList<User>> roster();
    // User id to presence text ("active" means online).
    QCoro::Task<QHash<QString, QString>> presence();
    QCoro::Task<QList<Conversation>> conversations();
    // The newest messages (at most 50), oldest first.
    QCoro::Task<QList<Message>> history(QString id);
    // One page of older history: up to `limit` messages strictly older than `before`, oldest first,
    // and whether still older ones remain.
    struct HistoryPage
    {
        QList<Message> messages;
        bool hasMore = false;
    };
    QCoro::Task<HistoryPage> historyBefore(QString id, QString before, int limit = 50);
    QCoro::Task<OpenPlan> openConversation(QString id);
    QCoro::Task<QJsonObject> markRead(QString id, QString ts);
    QCoro::Task<QJsonObject> markUnread(QString id, QString ts);
    // The number of conversations cleared.
    QCoro::Task<qint64> markAllRead();
    QCoro::Task<DisplayPrefs> displayPrefs();
    QCoro::Task<QString> sidebarSort();
    QCoro::Task<UserStatus> myStatus();
    QCoro::Task<UserStatus> userStatus(QString user);
    // Ids of the starred conversations.
    QCoro::Task<QStringList> starred();
    // Emoji names, most used first.
    QCoro::Task<QStringList> frequentEmoji();
    QCoro::Task<QList<SavedSearch>> savedSearches();
    QCoro::Task<std::optional<Announcement>> announcement();
    QCoro::Task<QList<App>> apps();
    QCoro::Task<std::optional<Huddle>> huddle(QString id);
    // Nothing when the conversation has no canvas, including when the server answers 404.
    QCoro::Task<std::optional<Canvas>> conversationCanvas(QString id);
    QCoro::Task<QList<Bookmark>> listBookmarks(QString id);
    QCoro::Task<QList<KavroFile>> conversationFiles(QString id);

    // Messages and threads. Empty `clientMsgId` / `threadTs` are left out of the request.
    QCoro::Task<Message> postMessage(QString id, QString text, QString clientMsgId = {},
                                     QString threadTs = {});
    QCoro::Task<Message> editMessage(QString id, QString ts, QString text);
    QCoro::Task<> deleteMessage(QString id, QString ts);
    QCoro::Task<QList<MessageEdit>> editHistory(QString id, QString ts);
    QCoro::Task<> addReaction(QString id, QString ts, QString name);
    QCoro::Task<> removeReaction(QString id, QString ts, QString name);
    QCoro::Task<> bumpEmoji(QString name);
    QCoro::Task<> save(QString id, QString ts);
    QCoro::Task<> pin(QString id, QString ts);
    QCoro::Task<QList<Message>> pins(QString id);
    // Forwards the message (srcChannel, srcTs) into conversation `id`.
    QCoro::Task<> forward(QString id, QString srcChannel, QString srcTs);
    // The whole thread, parent first.
    QCoro::Task<QList<Message>> replies(QString id, QString threadTs);
    QCoro::Task<bool> threadResolved(QString id, QString ts);
    QCoro::Task<> resolveThread(QString id, QString ts);
    QCoro::Task<> reopenThread(QString id, QString ts);
    QCoro::Task<QList<ThreadRow>> threads();
    // "" when there is no draft.
    QCoro::Task<QString> draft(QString id);
    QCoro::Task<> saveDraft(QString id, QString text);

    // Conversations and members.
    QCoro::Task<Conversation> createChannel(QString name);
    QCoro::Task<QList<Conversation>> browse();
    QCoro::Task<Conversation> joinChannel(QString id);
    QCoro::Task<Conversation> openDM(QStringList userIds);
    QCoro::Task<ChannelMembers> channelMembers(QString id);
    QCoro::Task<> star(QString id);
    QCoro::Task<> unstar(QString id);
    // Ids of the conversations with activity in the past 30 days.
    QCoro::Task<QSet<QString>> activeConversationIds();
    // The mode the server kept.
    QCoro::Task<QString> saveSidebarSort(QString mode);

    // Bookmarks, canvases, files. Both bookmark calls give the complete list after the change.
    QCoro::Task<QList<Bookmark>> addBookmark(QString id, QString link, QString title);
    QCoro::Task<QList<Bookmark>> removeBookmark(QString id, QString bookmark);
    QCoro::Task<QList<CanvasUnfurl>> canvasUnfurls(QString canvas);
    QCoro::Task<ClipTranscript> clipTranscript(QString file);
    // Uploads the file at `localPath` under the name `name`, streaming it from disk. With a
    // `threadTs` the file is shared as a reply in that thread, else in the conversation itself.
    QCoro::Task<KavroFile> uploadFile(QString id, QString name, QString localPath, QString threadTs = {});
    // The same, reporting the bytes sent to `progress` and stopping when it is cancelled (the upload
    // then fails with OperationCanceledError). Cancelled before it starts, nothing is sent.
    QCoro::Task<KavroFile> uploadFile(QString id, QString name, QString localPath, QString threadTs,
                                      QPointer<UploadProgress> progress);
    // The same for bytes already in memory.
    QCoro::Task<KavroFile> uploadFile(QString id, QString name, QByteArray bytes, QString threadTs = {});
    // Writes the file's bytes to `sink` as they arrive and gives their count. It sends the
    // Authorization header and never puts the token in the address. On failure the bytes already
    // written stay in `sink`: write into a temporary file and keep it only on success.
    QCoro::Task<qint64> downloadFile(QString file, QIODevice* sink);

    // Member status, profile, preferences.
    // `expiresAt` (ISO 8601) is sent only when given.
    QCoro::Task<UserStatus> setStatus(QString emoji, QString text,
                                      std::optional<QString> expiresAt = std::nullopt);
    QCoro::Task<> clearStatus();
    QCoro::Task<Profile> userProfile(QString user);
    // Sends only the given preferences (the section order as given); answers the complete set kept.
    QCoro::Task<DisplayPrefs> saveDisplayPrefs(DisplayPrefs::Changes changes);

    // Huddles.
    QCoro::Task<Huddle> startHuddle(QString id);
    // Nothing when the huddle ended.
    QCoro::Task<std::optional<Huddle>> leaveHuddle(QString id);
    QCoro::Task<Huddle> toggleHuddleMute(QString id);

    // Search, announcement, assistant.
    QCoro::Task<SearchResults> search(QString query);
    QCoro::Task<SavedSearch> saveSearch(QString name, QString query);
    QCoro::Task<> deleteSavedSearch(QString search);
    QCoro::Task<> dismissAnnouncement();
    QCoro::Task<QString> summarize(QString id);
    QCoro::Task<QStringList> suggestReplies(QString id);

private:
    // The request functions every endpoint is built on. GET and POST answers must be JSON objects;
    // PUT, PATCH and DELETE may answer with an empty body, read as an empty object.
    QCoro::Task<QJsonObject> _get(QString path);
    QCoro::Task<QJsonObject> _post(QString path, QJsonObject body = {});
    QCoro::Task<QJsonObject> _put(QString path, QJsonObject body = {});
    QCoro::Task<QJsonObject> _patch(QJsonObject body);
    QCoro::Task<QJsonObject> _delete(QString path);
    [[nodiscard]] Headers _headers() const;
    // The replies of calls still waiting for their answer.
    [[nodiscard]] QList<QPointer<QNetworkReply>> waitingReplies() const;

    QCoro::Task<QJsonObject> send(QByteArray verb, QString path, std::optional<QJsonObject> body,
                                  Headers headers, bool emptyIsObject);
    // Takes `content` over and sends its next `size` bytes as the file.
    QCoro::Task<KavroFile> upload(QString id, QString name, QIODevice* content, qint64 size, QString threadTs,
                                  QPointer<UploadProgress> progress = nullptr);
    // Starts a GET with the redirect rule.
    QNetworkReply* getReply(QNetworkRequest req);
    // Sends a request with a body exactly once: Qt never sends it again on its own (OneShotBody).
    QNetworkReply* sendOnce(QNetworkRequest req, const QByteArray& verb, http::OneShotBody* body);
    [[nodiscard]] QNetworkRequest request(const QString& path, const Headers& headers) const;
    [[nodiscard]] QNetworkAccessManager* newManager();

    QString m_baseUrl;
    QString m_token;
    QString m_userId;
    QString m_tenantId;
    QString m_displayName;
    bool m_displayNameAuto = false;
    std::chrono::milliseconds m_transferTimeout = kTransferTimeout;
    QNetworkAccessManager* m_nam;
};

} // namespace ostrel
