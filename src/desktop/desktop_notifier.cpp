/*
 * Turns arriving messages into Notify calls on the session bus and tracks them in m_shown, one
 * entry per conversation, which the service's answers, its signals and store changes read and
 * update. A message goes from onMessage to send; the answer stores the id that the next send
 * passes along, so the new notification replaces the old. While a Notify is unanswered, a newer
 * alert or a wish to close is only noted on the entry, and the answer handler acts on it. This
 * keeps at most one Notify in flight per conversation.
 */
#include "desktop_notifier.h"

#include "app_state.h"
#include "desktop_alerts.h"
#include "state_logging.h"
#include "thread_activity.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUrl>
#include <QVariantMap>

namespace ostrel {

namespace {

constexpr auto kNotificationsInterface = "org.freedesktop.Notifications";

QDBusMessage notificationsCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QLatin1String(DesktopNotifier::kService),
                                          QLatin1String(DesktopNotifier::kPath),
                                          QLatin1String(kNotificationsInterface), method);
}

} // namespace

DesktopNotifier::DesktopNotifier(AppState* state, const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_bus(bus)
{
    // These two connections are made even without a bus, so onMessage tests the connection itself;
    // close then finds m_shown empty and does nothing.
    connect(state, &AppState::messageArrived, this, &DesktopNotifier::onMessage);
    connect(state, &AppState::changed, this, &DesktopNotifier::onStoreChanged);
    if (!m_bus.isConnected()) {
        qCDebug(lcState) << "no session bus: desktop notifications are off";
        return;
    }
    const QString service = QLatin1String(kService);
    const QString path = QLatin1String(kPath);
    const QString iface = QLatin1String(kNotificationsInterface);
    // Connected by the text of the slot's signature: renaming the slot or changing its parameter
    // types still compiles, but the signal no longer arrives.
    m_bus.connect(service, path, iface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(service, path, iface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint)));
    askCapabilities();
}

// Also 0 while a conversation's first Notify is unanswered; during a replacement it is still the
// previous id.
uint DesktopNotifier::notificationIdFor(const QString& conversationId) const
{
    return m_shown.value(conversationId).id;
}

// Does not wait for the answer. Until it comes, and for good if the call fails, m_bodyMarkup stays
// true and bodies are escaped.
void DesktopNotifier::askCapabilities()
{
    // The watcher is a child of this object, so destroying the notifier drops the pending answer
    // and the lambda never runs on a dead object.
    auto* watcher = new QDBusPendingCallWatcher(
        m_bus.asyncCall(notificationsCall(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        if (!reply.isError())
            m_bodyMarkup = reply.value().contains(QLatin1String("body-markup"));
    });
}

void DesktopNotifier::onMessage(const Message& message)
{
    if (!m_state || !m_bus.isConnected())
        return;
    const AppState& state = *m_state;
    const QString conversationId = message.channel();
    const auto& list = state.conversations();
    const auto it = std::find_if(list.cbegin(), list.cend(),
                                 [&](const Conversation& c) { return c.id() == conversationId; });
    const Conversation* conversation = it == list.cend() ? nullptr : &*it;

    AlertContext context;
    context.me = state.myId();
    // Without a probe the window counts as not active.
    context.windowActive = m_windowActive && m_windowActive();
    context.openConversationId = state.selectedId();
    context.myStatus = state.myStatus();
    context.now = QDateTime::currentDateTimeUtc();
    // The code below dereferences conversation, so a verdict of notify has to imply that it was
    // found.
    if (alertVerdict(message, conversation, context) != AlertVerdict::notify)
        return;

    const NameOf nameOf = [&state](const QString& id) { return state.displayName(id); };
    Alert alert;
    // Who wrote, and where: a group by the label the sidebar shows it by, a channel by "#name" or
    // "🔒 name"; a direct message between two needs only the sender.
    const QString place = conversation->isDM()
                              ? state.sidebarLabel(*conversation)
                              : conversationLabel(*conversation, state.myId(), nameOf, LabelFor::threads);
    alert.title = alertTitle(state.displayName(message.user()), place,
                             conversation->isDM() && !conversation->isGroupDM());
    alert.body = alertBody(message.text(), state.users());
    alert.ts = message.ts();
    if (m_senderImage)
        alert.imagePath = m_senderImage(message.user());
    send(conversationId, alert);
}

void DesktopNotifier::send(const QString& conversationId, const Alert& alert)
{
    // Creates the entry on the first alert, with id 0. The reference must not be kept for the
    // answer handler, since later inserts can move entries.
    Shown& shown = m_shown[conversationId];
    // Only the latest waiting alert is kept: with A in flight, B and then C arriving, B is
    // overwritten and C is sent once A is answered.
    if (shown.inFlight) {
        shown.queued = alert;
        return;
    }
    shown.inFlight = true;
    // Set at sending, not at the answer, so choosing the notification opens the conversation at
    // the newest message sent.
    shown.ts = alert.ts;

    QVariantMap hints;
    hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
    // Services that show images take it from this hint; the others ignore it.
    if (!alert.imagePath.isEmpty())
        hints.insert(QStringLiteral("image-path"), QUrl::fromLocalFile(alert.imagePath).toString());
    QDBusMessage call = notificationsCall(QStringLiteral("Notify"));
    // Order and types have to match the Notify signature. An id of 0 asks for a new notification,
    // another id replaces that one, and -1 leaves the expiry to the service. Actions are pairs of
    // key and label; "default" is the key onActionInvoked looks for.
    call << QStringLiteral("OSTREL") << shown.id << QString() << alert.title
         << (m_bodyMarkup ? alert.body.toHtmlEscaped() : alert.body)
         << QStringList({QStringLiteral("default"), QStringLiteral("Open")}) << hints << -1;

    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, conversationId](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<uint> reply = *w;
                // Looked up again by key, because the hash may have changed while the call was
                // out.
                auto entry = m_shown.find(conversationId);
                if (entry == m_shown.end())
                    return;
                entry->inFlight = false;
                if (reply.isError()) {
                    // No service, or it refused: nothing is shown, and nothing else changes.
                    qCDebug(lcState) << "desktop notification not shown:" << reply.error().name();
                    // Copied before the erase destroys it. The erase also forgets the old id, so
                    // the queued alert goes out as a new notification with id 0; each alert is
                    // tried once, so a missing service causes no endless retry.
                    const std::optional<Alert> queued = entry->queued;
                    m_shown.erase(entry);
                    emit notifyAnswered(conversationId, 0);
                    if (queued)
                        send(conversationId, *queued);
                    return;
                }
                entry->id = reply.value();
                // Both notes are cleared before the signal, and the iterator is not used after it,
                // because a directly connected slot may change m_shown.
                const std::optional<Alert> queued = std::exchange(entry->queued, std::nullopt);
                const bool closeNow = std::exchange(entry->closeWhenAnswered, false);
                emit notifyAnswered(conversationId, entry->id);
                if (closeNow)
                    close(conversationId);
                else if (queued)
                    send(conversationId, *queued);
            });
}

void DesktopNotifier::onStoreChanged(const ChangeSet& what)
{
    if (!m_state || !what.has(StoreChange::selection) || !m_state->selectedId())
        return;
    // The member has the conversation in front of them: its notification has done its job.
    if (m_windowActive && m_windowActive())
        close(*m_state->selectedId());
}

void DesktopNotifier::close(const QString& conversationId)
{
    const auto entry = m_shown.find(conversationId);
    if (entry == m_shown.end())
        return;
    // The id of the notification on its way is not known yet, and closing now would let it appear
    // afterwards. The queued alert is dropped, as the member is already looking at the
    // conversation.
    if (entry->inFlight) {
        entry->queued.reset();
        entry->closeWhenAnswered = true;
        return;
    }
    if (entry->id == 0)
        return;
    QDBusMessage call = notificationsCall(QStringLiteral("CloseNotification"));
    call << entry->id;
    m_bus.asyncCall(call);
    // Removed without waiting for the service, so its later NotificationClosed matches no entry
    // and the next alert starts again from id 0.
    m_shown.remove(conversationId);
}

// Entries still waiting for their first answer hold id 0, so 0 must never match; an empty result
// means that the id belongs to no entry here.
QString DesktopNotifier::conversationOfId(uint id) const
{
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        if (id != 0 && it->id == id)
            return it.key();
    }
    return {};
}

void DesktopNotifier::onActionInvoked(uint id, const QString& actionKey)
{
    const QString conversationId = conversationOfId(id);
    // Drops ids that are not ours, such as another application's, and actions other than the
    // default one.
    if (conversationId.isEmpty() || actionKey != QLatin1String("default"))
        return;
    // The entry stays: it goes when the service reports the notification closed, or when selecting
    // the conversation closes it.
    emit openRequested(conversationId, m_shown.value(conversationId).ts);
}

void DesktopNotifier::onNotificationClosed(uint id, uint /*reason*/)
{
    const QString conversationId = conversationOfId(id);
    // A Notify in flight for it will answer with a fresh id; keep that entry.
    if (!conversationId.isEmpty() && !m_shown.value(conversationId).inFlight)
        m_shown.remove(conversationId);
}

} // namespace ostrel
