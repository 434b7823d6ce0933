#include "content/canvas_unfurls_view.h"

#include "app_state.h"
#include "common/element_keys.h"
#include "detached.h"
#include "kavro_api.h"

namespace ostrel {

CanvasUnfurlsView::CanvasUnfurlsView(AppState* state, QWidget* parent)
    : MessageContentView(state, parent)
    , m_store(state)
{
    setObjectName(keys::canvasUnfurls);
}

void CanvasUnfurlsView::setCanvasId(const QString& canvasId)
{
    if (canvasId == m_canvasId)
        return;
    m_canvasId = canvasId;
    setSource({});
    if (!m_store || canvasId.isEmpty())
        return;
    // A failed request leaves the canvas without previews, silently.
    startDetached(this, fetch(canvasId));
}

QCoro::Task<> CanvasUnfurlsView::fetch(QString canvasId)
{
    QPointer<CanvasUnfurlsView> self(this);
    const QList<CanvasUnfurl> unfurls = co_await m_store->api()->canvasUnfurls(canvasId);
    // Only the answer for the id asked for last is shown.
    if (!self || self->m_canvasId != canvasId)
        co_return;
    ContentSource source;
    source.unfurls = unfurls;
    self->setSource(source);
}

} // namespace ostrel
