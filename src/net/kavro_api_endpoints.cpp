// KavroApi's endpoints beyond start-up: messages, threads, conversations, bookmarks, files, status,
// preferences, huddles, search and the assistant.

#include "kavro_api.h"

#include "json_read.h"
#include "kavro_api_reading.h"

#include <QJsonArray>

namespace ostrel {

using api::conversationPath;
using api::messagePath;
using api::threadPath;

namespace {

// Request body for the two assistant calls, summarize and suggestReplies, whose paths are fixed
// and so leave the body to name the conversation. As a plain function it also keeps the braced
// object out of their co_await expressions.
QJsonObject channelBody(const QString& id)
{
    return {{QStringLiteral("channel"), id}};
}

} // namespace

// ---- Messages and threads ----

QCoro::Task<Message> KavroApi::postMessage(QString id, QString text, QString clientMsgId, QString threadTs)
{
    QJsonObject body{{QStringLiteral("text"), text}};
    // An empty threadTs or clientMsgId leaves its key out of the body, so the server sees an
    // absent key and not an empty text.
    if (!threadTs.isEmpty())
        body.insert(QStringLiteral("thread_ts"), threadTs);
    if (!clientMsgId.isEmpty())
        body.insert(QStringLiteral("client_msg_id"), clientMsgId);
    const QJsonObject answer = co_await _post(conversationPath(id) + QStringLiteral("/messages"), body);
    co_return requireRecord<Message>(answer, "message");
}

// Parameters are taken by value, here and throughout: a coroutine keeps its own copies across the
// suspension at co_await, where a reference to a caller's temporary would dangle.
QCoro::Task<Message> KavroApi::editMessage(QString id, QString ts, QString text)
{
    const QJsonObject answer = co_await _post(messagePath(id, ts) + QStringLiteral("/edit"),
                                              api::fields(QStringLiteral("text"), text));
    // The Message comes from the answer, not from the arguments, so the caller holds the server's
    // version of the edited message.
    co_return requireRecord<Message>(answer, "message");
}

QCoro::Task<> KavroApi::deleteMessage(QString id, QString ts)
{
    co_await _post(messagePath(id, ts) + QStringLiteral("/delete"));
}

QCoro::Task<QList<MessageEdit>> KavroApi::editHistory(QString id, QString ts)
{
    const QJsonObject answer = co_await _get(messagePath(id, ts) + QStringLiteral("/edits"));
    co_return optRecordList<MessageEdit>(answer, "edits");
}

QCoro::Task<> KavroApi::addReaction(QString id, QString ts, QString name)
{
    co_await _post(messagePath(id, ts) + QStringLiteral("/reactions"),
                   api::fields(QStringLiteral("name"), name));
}

// Removal is a POST to a path of its own, not a DELETE on the path addReaction uses. The name
// travels in the body in both, so it needs no path encoding.
QCoro::Task<> KavroApi::removeReaction(QString id, QString ts, QString name)
{
    co_await _post(messagePath(id, ts) + QStringLiteral("/reactions/remove"),
                   api::fields(QStringLiteral("name"), name));
}

QCoro::Task<> KavroApi::bumpEmoji(QString name)
{
    co_await _post(QStringLiteral("/kavro/emoji/frequent"), api::fields(QStringLiteral("name"), name));
}

QCoro::Task<> KavroApi::save(QString id, QString ts)
{
    co_await _post(messagePath(id, ts) + QStringLiteral("/save"));
}

QCoro::Task<> KavroApi::pin(QString id, QString ts)
{
    co_await _post(messagePath(id, ts) + QStringLiteral("/pin"));
}

QCoro::Task<QList<Message>> KavroApi::pins(QString id)
{
    const QJsonObject answer = co_await _get(conversationPath(id) + QStringLiteral("/pins"));
    co_return optRecordList<Message>(answer, "pins");
}

// The path's id is the conversation that receives the message. The source goes in the body as a
// pair, because a ts names a message only together with its conversation.
QCoro::Task<> KavroApi::forward(QString id, QString srcChannel, QString srcTs)
{
    co_await _post(conversationPath(id) + QStringLiteral("/forward"),
                   api::fields(QStringLiteral("src_channel"), srcChannel, QStringLiteral("src_ts"), srcTs));
}

QCoro::Task<QList<Message>> KavroApi::replies(QString id, QString threadTs)
{
    // Here threadTs is a query value, so it goes through http::queryValue; the thread status calls
    // put the ts in the path, where threadPath encodes it as a segment.
    const QJsonObject answer = co_await _get(conversationPath(id) + QStringLiteral("/replies?thread_ts=") +
                                             http::queryValue(threadTs));
    co_return requireRecordList<Message>(answer, "messages");
}

QCoro::Task<bool> KavroApi::threadResolved(QString id, QString ts)
{
    const QJsonObject answer = co_await _get(threadPath(id, ts) + QStringLiteral("/status"));
    co_return optBool(answer, "resolved");
}

QCoro::Task<> KavroApi::resolveThread(QString id, QString ts)
{
    co_await _post(threadPath(id, ts) + QStringLiteral("/resolve"));
}

QCoro::Task<> KavroApi::reopenThread(QString id, QString ts)
{
    co_await _post(threadPath(id, ts) + QStringLiteral("/reopen"));
}

QCoro::Task<QList<ThreadRow>> KavroApi::threads()
{
    const QJsonObject answer = co_await _get(QStringLiteral("/kavro/threads"));
    co_return optRecordList<ThreadRow>(answer, "threads");
}

QCoro::Task<QString> KavroApi::draft(QString id)
{
    const QJsonObject answer = co_await _get(conversationPath(id) + QStringLiteral("/draft"));
    // The text sits one level down: {"draft":{"text":"hi"}} gives "hi". A missing or null draft is
    // read as an empty object, so a conversation without one is not an error at that level.
    co_return optText(optObject(answer, "draft"), "text");
}

QCoro::Task<> KavroApi::saveDraft(QString id, QString text)
{
    co_await _put(conversationPath(id) + QStringLiteral("/draft"), api::fields(QStringLiteral("text"), text));
}

// ---- Conversations and members ----

QCoro::Task<Conversation> KavroApi::createChannel(QString name)
{
    // is_private is fixed to false, so this method cannot ask for a private channel.
    const QJsonObject answer =
        co_await _post(QStringLiteral("/kavro/conversations"),
                       api::fields(QStringLiteral("name"), name, QStringLiteral("is_private"), false));
    co_return requireRecord<Conversation>(answer, "conversation");
}

QCoro::Task<QList<Conversation>> KavroApi::browse()
{
    const QJsonObject answer = co_await _get(QStringLiteral("/kavro/conversations/browse"));
    co_return requireRecordList<Conversation>(answer, "channels");
}

QCoro::Task<Conversation> KavroApi::joinChannel(QString id)
{
    const QJsonObject answer = co_await _post(conversationPath(id) + QStringLiteral("/join"));
    co_return requireRecord<Conversation>(answer, "conversation");
}

QCoro::Task<Conversation> KavroApi::openDM(QStringList userIds)
{
    // The ids go out as a JSON array in the given order, duplicates included; a single id is still
    // sent as an array of one.
    const QJsonObject answer =
        co_await _post(QStringLiteral("/kavro/dm"),
                       api::fields(QStringLiteral("users"), QJsonArray::fromStringList(userIds)));
    co_return requireRecord<Conversation>(answer, "conversation");
}

QCoro::Task<KavroApi::ChannelMembers> KavroApi::channelMembers(QString id)
{
    const QJsonObject answer = co_await _get(conversationPath(id) + QStringLiteral("/members"));
    const QJsonArray members = optList(answer, "members");
    ChannelMembers out;
    for (qsizetype i = 0; i < members.size(); ++i) {
        // The indexed key, such as "members[2]", is passed along so that a row of the wrong shape
        // can be told apart from the others.
        const QString key = QStringLiteral("members[%1]").arg(i);
        const QString user = optText(objectValue(members.at(i), key), "user");
        // Rows without a user id are skipped, so userIds can be shorter than the list the server
        // sent.
        if (!user.isEmpty())
            out.userIds.append(user);
    }
    // This must follow the loop, because the fallback is the number of ids kept. Three rows with
    // one lacking a user and no member_count give 2; with a member_count of 250 the result is 250
    // beside two ids, so memberCount must not be used as the size of userIds.
    out.memberCount = optInt(answer, "member_count", out.userIds.size());
    co_return out;
}

QCoro::Task<> KavroApi::star(QString id)
{
    co_await _put(conversationPath(id) + QStringLiteral("/star"));
}

QCoro::Task<> KavroApi::unstar(QString id)
{
    co_await _delete(conversationPath(id) + QStringLiteral("/star"));
}

// Asks for a fixed window of 30 days and gathers the ids in a set, so repeated ones collapse and
// the server's order is lost.
QCoro::Task<QSet<QString>> KavroApi::activeConversationIds()
{
    const QJsonObject answer = co_await _get(QStringLiteral("/kavro/active-conversations?days=30"));
    const QJsonArray items = optList(answer, "conversations");
    QSet<QString> ids;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The raw value is taken, not a text, because an id may also arrive as a number.
        const QJsonValue id = objectValue(items.at(i), QStringLiteral("conversations[%1]").arg(i))
                                  .value(QLatin1StringView("id"));
        // A missing id has to be dropped before textForm, which wraps the value in a JSON array:
        // undefined becomes null there and would enter the set as the id "null".
        if (id.isUndefined())
            continue;
        // The id 42 becomes "42" and "C7" stays as it is; an empty text is left out.
        if (const QString text = api::textForm(id); !text.isEmpty())
            ids.insert(text);
    }
    co_return ids;
}

QCoro::Task<QString> KavroApi::saveSidebarSort(QString mode)
{
    const QJsonObject answer =
        co_await _put(QStringLiteral("/kavro/sidebar-sort"), api::fields(QStringLiteral("mode"), mode));
    // The mode the server reports wins over the one requested. If the answer has no mode, the
    // requested one is returned, so the caller can apply the result either way.
    co_return optText(answer, "mode", mode);
}

// ---- Bookmarks, canvases, files ----

QCoro::Task<QList<Bookmark>> KavroApi::addBookmark(QString id, QString link, QString title)
{
    const QJsonObject answer =
        co_await _post(conversationPath(id) + QStringLiteral("/bookmarks"),
                       api::fields(QStringLiteral("title"), title, QStringLiteral("link"), link));
    // The result is the list in the answer, not just the new bookmark; removeBookmark answers in
    // the same form, so a caller can handle both alike.
    co_return optRecordList<Bookmark>(answer, "bookmarks");
}

QCoro::Task<QList<Bookmark>> KavroApi::removeBookmark(QString id, QString bookmark)
{
    const QJsonObject answer =
        co_await _delete(conversationPath(id) + QStringLiteral("/bookmarks/") + http::segment(bookmark));
    co_return optRecordList<Bookmark>(answer, "bookmarks");
}

QCoro::Task<QList<CanvasUnfurl>> KavroApi::canvasUnfurls(QString canvas)
{
    const QJsonObject answer =
        co_await _get(QStringLiteral("/kavro/canvas/") + http::segment(canvas) + QStringLiteral("/unfurls"));
    co_return requireRecordList<CanvasUnfurl>(answer, "unfurls");
}

QCoro::Task<ClipTranscript> KavroApi::clipTranscript(QString file)
{
    const QJsonObject answer =
        co_await _get(QStringLiteral("/kavro/files/") + http::segment(file) + QStringLiteral("/transcript"));
    // The transcript is read from the top level of the answer, with no wrapping key.
    co_return ClipTranscript::fromJson(answer);
}

// ---- Member status, profile, preferences ----

QCoro::Task<UserStatus> KavroApi::setStatus(QString emoji, QString text, std::optional<QString> expiresAt)
{
    QJsonObject body = api::fields(QStringLiteral("emoji"), emoji, QStringLiteral("text"), text);
    // Tests whether an expiry was given, not whether it is empty: an empty text inside the
    // optional is still sent, while nullopt leaves the key out.
    if (expiresAt)
        body.insert(QStringLiteral("expires_at"), *expiresAt);
    const QJsonObject answer = co_await _put(QStringLiteral("/kavro/status"), body);
    // A missing or null status yields a UserStatus built from an empty object. A decode error
    // inside it is rethrown with "status" added to its path.
    co_return api::recordOrEmpty<UserStatus>(answer, "status");
}

QCoro::Task<> KavroApi::clearStatus()
{
    co_await _delete(QStringLiteral("/kavro/status"));
}

QCoro::Task<Profile> KavroApi::userProfile(QString user)
{
    const QJsonObject answer =
        co_await _get(QStringLiteral("/kavro/users/") + http::segment(user) + QStringLiteral("/profile"));
    co_return api::recordOrEmpty<Profile>(answer, "profile");
}

// Sends just the preferences that are set in `changes`, so the rest are absent from the request;
// with none set, an empty object is still posted. The result is the record from the answer, not a
// merge made here.
QCoro::Task<DisplayPrefs> KavroApi::saveDisplayPrefs(DisplayPrefs::Changes changes)
{
    QJsonObject body;
    const auto put = [&body](const char* key, const auto& value) {
        // Checks that a value is present, not that it is true: clock24h set to false is sent as
        // false, and dropping the difference would make switching a preference off impossible.
        if (value)
            body.insert(QLatin1StringView(key), QJsonValue(*value));
    };
    put("density", changes.density);
    put("show_typing", changes.showTyping);
    put("clock_24h", changes.clock24h);
    put("color_swatches", changes.colorSwatches);
    put("nav_labels", changes.navLabels);
    // The list needs its own branch because QJsonValue cannot be built from a QStringList. A set
    // but empty order is sent as [].
    if (changes.sectionOrder)
        body.insert(QStringLiteral("section_order"), QJsonArray::fromStringList(*changes.sectionOrder));
    put("mark_as_read", changes.markAsRead);
    put("formatting_toolbar", changes.formattingToolbar);
    const QJsonObject answer = co_await _post(QStringLiteral("/kavro/settings/prefs"), body);
    co_return api::recordOrEmpty<DisplayPrefs>(answer, "prefs");
}

// ---- Huddles ----

QCoro::Task<Huddle> KavroApi::startHuddle(QString id)
{
    const QJsonObject answer = co_await _post(conversationPath(id) + QStringLiteral("/huddle/start"));
    co_return requireRecord<Huddle>(answer, "huddle");
}

QCoro::Task<std::optional<Huddle>> KavroApi::leaveHuddle(QString id)
{
    const QJsonObject answer = co_await _post(conversationPath(id) + QStringLiteral("/huddle/leave"));
    // A missing or null huddle gives nullopt, which callers must handle; startHuddle and
    // toggleHuddleMute return a plain Huddle instead.
    co_return api::recordOrNothing<Huddle>(answer, "huddle");
}

// The request carries no wanted state, so the new one has to be taken from the returned Huddle,
// not assumed by the caller.
QCoro::Task<Huddle> KavroApi::toggleHuddleMute(QString id)
{
    const QJsonObject answer = co_await _post(conversationPath(id) + QStringLiteral("/huddle/mute"));
    co_return requireRecord<Huddle>(answer, "huddle");
}

// ---- Search, announcement, assistant ----

QCoro::Task<SearchResults> KavroApi::search(QString query)
{
    // The text is one query component: spaces, "&", "#" and "+" reach the server as typed.
    const QJsonObject answer =
        co_await _get(QStringLiteral("/kavro/search?limit=40&q=") + http::queryValue(query));
    // The results are read from the top level of the answer. The limit of 40 is fixed and no
    // offset is sent, so there is no way here to ask for a further page.
    co_return SearchResults::fromJson(answer);
}

QCoro::Task<SavedSearch> KavroApi::saveSearch(QString name, QString query)
{
    // The query is a JSON value here and goes in as typed; encoding it as search does would store
    // the escapes.
    const QJsonObject answer =
        co_await _post(QStringLiteral("/kavro/searches"),
                       api::fields(QStringLiteral("name"), name, QStringLiteral("query"), query));
    co_return requireRecord<SavedSearch>(answer, "search");
}

QCoro::Task<> KavroApi::deleteSavedSearch(QString search)
{
    co_await _delete(QStringLiteral("/kavro/searches/") + http::segment(search));
}

QCoro::Task<> KavroApi::dismissAnnouncement()
{
    co_await _post(QStringLiteral("/kavro/announcement/dismiss"));
}

QCoro::Task<QString> KavroApi::summarize(QString id)
{
    const QJsonObject answer = co_await _post(QStringLiteral("/kavro/ai/summarize"), channelBody(id));
    // "summary" comes first and "text" is the fallback: {"text":"Hi"} gives "Hi", while an answer
    // with both gives the summary. The test is on the optional, so an empty summary it holds is
    // returned without trying "text".
    if (const std::optional<QString> summary = maybeText(answer, "summary"))
        co_return *summary;
    co_return optText(answer, "text");
}

QCoro::Task<QStringList> KavroApi::suggestReplies(QString id)
{
    const QJsonObject answer = co_await _post(QStringLiteral("/kavro/ai/replies"), channelBody(id));
    // Each entry is turned into text, so ["Yes", 3] gives "Yes" and "3". Order and count are kept,
    // and empty texts are not filtered out.
    co_return api::textForms(optList(answer, "replies"));
}

} // namespace ostrel
