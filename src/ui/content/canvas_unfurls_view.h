#pragma once
// The link previews the server computed for a canvas, as cards under the canvas body (keys
// "canvas-unfurl-{id}"). Fetched once per canvas id; nothing (no size) while pending, after a
// failure or when there are none.

#include "content/message_content_view.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

namespace ostrel {

class AppState;

class CanvasUnfurlsView : public MessageContentView
{
    Q_OBJECT
public:
    explicit CanvasUnfurlsView(AppState* state, QWidget* parent = nullptr);

    // Starts fetching the previews of `canvasId` unless that id is the one already asked for.
    void setCanvasId(const QString& canvasId);
    [[nodiscard]] const QString& canvasId() const { return m_canvasId; }

private:
    QCoro::Task<> fetch(QString canvasId);

    QPointer<AppState> m_store;
    QString m_canvasId;
};

} // namespace ostrel
