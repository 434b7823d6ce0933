#pragma once
// Reaching the live path of AppState directly: events fed in as if they came off the socket, the
// open thread set as the thread panel would, the clock the typing rules read, the socket's state.

#include "app_state.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebSocket>

#include <functional>

namespace ostrel {

struct LiveAccess
{
    static void event(AppState& s, const QJsonObject& event) { s._onEvent(event); }
    static void frame(AppState& s, const QString& text) { s._onFrame(text); }
    static void setClock(AppState& s, std::function<QDateTime()> clock) { s.m_clock = std::move(clock); }
    static void openThread(AppState& s, const QString& parentTs, const QList<Message>& messages)
    {
        s.m_threadTs = parentTs;
        s.m_threadMessages = messages;
    }
    static QWebSocket* socket(const AppState& s) { return s.m_socket; }
    static bool reopeningPending(const AppState& s)
    {
        return s.m_reconnectTimer && s.m_reconnectTimer->isActive();
    }
};

namespace live {

inline QJsonObject parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace live

} // namespace ostrel
