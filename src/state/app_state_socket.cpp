// AppState's real-time socket: opening, listening, reopening with a growing random delay, and the
// catch-up reload after every reopening.

#include "app_state.h"

#include "detached.h"
#include "kavro_api.h"
#include "reconnect_delay.h"

#include <QJsonDocument>
#include <QPointer>
#include <QWebSocket>

#include <algorithm>

namespace ostrel {

void AppState::_openSocket()
{
    if (!m_reconnectTimer) {
        m_reconnectTimer = new QTimer(this);
        m_reconnectTimer->setSingleShot(true);
        connect(m_reconnectTimer, &QTimer::timeout, this, &AppState::_reopen);
    }
    _closeSocket(false);
    m_socket = m_api->connect(this);
    QWebSocket* socket = m_socket;
    m_subscription = {
        connect(socket, &QWebSocket::textMessageReceived, this, &AppState::_onFrame),
        // Frames of any kind show the connection works; binary ones carry nothing for us.
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this] { m_reconnectAttempt = 0; }),
        // Qt may report one failure both as an error and as the end of the connection; whichever comes
        // first cancels this listener, so only one reopening is ever scheduled.
        connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                &AppState::_scheduleReconnect),
        connect(socket, &QWebSocket::disconnected, this, &AppState::_scheduleReconnect),
    };
}

void AppState::_onFrame(const QString& text)
{
    m_reconnectAttempt = 0;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return; // dropped; the connection stays
    _onEvent(doc.object());
}

void AppState::_scheduleReconnect()
{
    _closeSocket(false);
    if (!isRunning() || !m_reconnectTimer || m_reconnectTimer->isActive())
        return;
    const int attempt = m_reconnectAttempt;
    const qint64 delay = reconnectDelay(attempt, m_random);
    m_reconnectAttempt = std::min(attempt + 1, kMaxReconnectAttempt);
    m_reconnectTimer->start(int(delay));
    emit reconnectScheduled(delay, attempt);
}

void AppState::_reopen()
{
    _openSocket();
    startDetached(this, resync());
}

void AppState::_closeSocket(bool forGood)
{
    for (const auto& connection : std::as_const(m_subscription))
        disconnect(connection);
    m_subscription.clear();
    if (forGood && m_reconnectTimer)
        m_reconnectTimer->stop();
    if (!m_socket)
        return;
    QWebSocket* socket = m_socket;
    m_socket = nullptr;
    // Usually already closed; after a protocol error it may not be. It may be in the middle of
    // emitting the signal that brought us here, so it goes later.
    socket->abort();
    socket->deleteLater();
}

bool AppState::isSocketOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<> AppState::resync()
{
    QPointer<AppState> self(this);

    try {
        auto roster = co_await m_api->roster();
        if (!self)
            co_return;
        m_users = Roster(roster);
    } catch (...) {
    }
    if (!self)
        co_return;

    try {
        const auto presence = co_await m_api->presence();
        if (!self)
            co_return;
        m_presence.insert(presence);
    } catch (...) {
    }
    if (!self)
        co_return;

    try {
        co_await refreshConversations();
    } catch (...) {
    }
    if (!self)
        co_return;

    // Selecting again reloads the history missed while disconnected and closes an open thread.
    if (m_selectedId) {
        const bool stillListed = std::any_of(m_conversations.cbegin(), m_conversations.cend(),
                                             [&](const Conversation& c) { return c.id() == *m_selectedId; });
        std::optional<QString> target;
        if (stillListed)
            target = *m_selectedId;
        else if (!m_conversations.isEmpty())
            target = m_conversations.first().id();
        if (target) {
            try {
                co_await select(*target);
            } catch (...) {
                // The previous messages stay.
            }
            if (!self)
                co_return;
        }
    }

    _notify();
}

} // namespace ostrel
