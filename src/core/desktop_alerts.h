#pragma once
// Desktop alerts: which new messages raise a desktop notification, what it says, and the total
// unread count the tray icon shows. Pure functions, so the rules are tested without a bus or a window.

#include "conversation.h"
#include "message.h"
#include "roster.h"
#include "user_status.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace ostrel {

// What the member is doing when a message arrives.
struct AlertContext
{
    // The signed-in member; "" when unknown (then nothing is addressed to them).
    QString me;
    // Whether the application window has the focus.
    bool windowActive = false;
    // The conversation open in the window, if any.
    std::optional<QString> openConversationId;
    // The member's own status and the time it is judged at.
    UserStatus myStatus;
    QDateTime now;
};

// Why a message does or does not notify.
enum class AlertVerdict {
    notify,
    ownMessage, // the member wrote it
    unknownConversation,
    muted,         // the conversation is muted
    quietStatus,   // the member's status asks for quiet
    notAddressed,  // a channel message without a mention of the member or a broadcast
    alreadyInView, // the window is active and shows that conversation
};

// Whether `message`, new in `conversation` (null when it is not in the member's list), notifies.
// A direct or group direct message always concerns the member; elsewhere only a mention of the
// member or "here"/"channel"/"everyone" (never inside code) does. A muted conversation notifies
// only a message that mentions the member by name.
[[nodiscard]] AlertVerdict alertVerdict(const Message& message, const Conversation* conversation,
                                        const AlertContext& context);

// Whether the member's own status asks for quiet: set, not expired, and with one of the emoji that
// say "away from the desk" ("no_bell", "zzz", "palm_tree", "face_with_thermometer").
[[nodiscard]] bool statusAsksForQuiet(const UserStatus& status, const QDateTime& now);

// Whether `text` mentions `userId` in wire form or broadcasts to the conversation, outside code.
[[nodiscard]] bool addressesMember(const QString& text, const QString& userId);
// Whether `text` mentions `userId` by name in wire form, outside code (broadcasts do not count).
[[nodiscard]] bool namesMember(const QString& text, const QString& userId);

// A notification's title: the sender and where they wrote ("Chloé in #design"); the sender alone
// for a direct message between two.
[[nodiscard]] QString alertTitle(const QString& senderName, const QString& placeLabel, bool oneToOne);

// Message text as a reader hears it: mentions as "@name", emoji as glyphs, links as their labels,
// markup markers removed, blocks on lines of their own.
[[nodiscard]] QString readableText(const QString& text, const Roster& roster);

// `text` cut to at most `limit` characters, ending in "…" when cut (never inside a surrogate pair).
[[nodiscard]] QString cutText(const QString& text, qsizetype limit);

// The notification body: the readable text on one line per block, at most 200 characters.
[[nodiscard]] QString alertBody(const QString& text, const Roster& roster);

// The total the tray shows: unread messages of conversations that are not muted, and the badges of
// those that are (badges count even when muted, as in the sidebar).
[[nodiscard]] qint64 totalUnread(const QList<Conversation>& conversations);

// The window's title: "OSTREL", led by the unread total in parentheses when there is one
// ("(3) OSTREL").
[[nodiscard]] QString windowTitleFor(qint64 unread);

} // namespace ostrel
