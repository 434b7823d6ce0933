/*
 * Draws one message's content in a single widget, with no child widgets for links, images or
 * buttons. The source, the context and the width go into a cached layout, and painting, hover,
 * clicks, wheel and tooltips all read that same layout, so what is drawn and what is hit agree.
 * Changes to the store, the theme or the source end in refresh(), which asks for a new size and a
 * repaint; the layout is brought up to date when it is next read. Clicks are matched by element
 * key across press and release, then handed to activate().
 */
#include "content/message_content_view.h"

#include "app_state.h"
#include "common/open_external_url.h"
#include "common/plain_text.h"
#include "content/file_download.h"
#include "content/file_images.h"
#include "content/image_viewer.h"
#include "content/transcript_dialog.h"
#include "content/untrusted_images.h"
#include "shell/current_api.h"
#include "theme/ostrel_theme.h"
#include "theme/theme_scope.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

namespace ostrel {

MessageContentView::MessageContentView(AppState* state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    // Without tracking, Qt reports mouse moves only while a button is held, and hovering would not
    // highlight anything.
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Parent layouts consult heightForWidth() only when the size policy carries this flag.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (state)
        connect(state, &AppState::changed, this, &MessageContentView::refresh);
    connect(&ThemeScope::instance(), &ThemeScope::changed, this, &MessageContentView::refresh);
    // A pointer rather than a copy, so a plain repaint shows the downloads as they are now. Their
    // changes do not go through refresh(), hence no new size is requested for them.
    m_paint.downloads = &DownloadsInProgress::instance().all();
    connect(&DownloadsInProgress::instance(), &DownloadsInProgress::changed, this,
            qOverload<>(&QWidget::update));
    // Both loaders announce each settled address to every view, so this one reacts only if its
    // current layout shows that image. There may be no layout yet, in which case the first one
    // built will ask for the image's state itself.
    const auto imageSettled = [this](const QString& url) {
        if (const MessageContentLayout* layout = m_cache.current(); layout && layout->showsImage(url))
            refresh();
    };
    connect(&UntrustedImages::instance(), &UntrustedImages::settled, this, imageSettled);
    connect(&FileImages::instance(), &FileImages::settled, this, imageSettled);
}

void MessageContentView::setSource(const ContentSource& source)
{
    m_source = source;
    refresh();
}

void MessageContentView::setMessage(const Message& message)
{
    // The files are looked up at this call only: a later store change lays out the same m_source
    // again. m_state is a QPointer, so a destroyed store gives an empty list here.
    const QList<KavroFile> files =
        m_state ? m_state->filesFor(message.channel(), message.ts()) : QList<KavroFile>();
    setSource(ContentSource::fromMessage(message, files));
}

void MessageContentView::setContext(const ContentContext& context)
{
    m_context = context;
    refresh();
}

// An explicit context wins over the store, and the shared loaders with the current client serve a
// view that has neither. It is built anew on each call, so a theme change needs no bookkeeping
// here.
ContentContext MessageContentView::context() const
{
    if (m_context) {
        // The theme is filled in on a copy; m_context keeps its null theme, and the next call
        // picks the theme that applies then.
        ContentContext c = *m_context;
        if (!c.theme)
            c.theme = &OstrelTheme::of(this);
        return c;
    }
    if (m_state)
        return ContentContext::fromState(*m_state, OstrelTheme::of(this));
    ContentContext c;
    c.theme = &OstrelTheme::of(this);
    c.images = &UntrustedImages::instance();
    c.files = &FileImages::instance();
    c.api = currentApi();
    return c;
}

const MessageContentLayout& MessageContentView::contentLayout() const
{
    return m_cache.layoutFor(m_source, context(), width());
}

QRect MessageContentView::elementRect(const QString& key) const
{
    // Rounds outwards to whole pixels: an element from x 10.4 to 15.6 gives a rectangle covering
    // 10 to 16.
    return contentLayout().elementRect(key).toAlignedRect();
}

// The height is rounded up, so content 40.2 high gets 41 pixels and its last row is not cut.
int MessageContentView::heightForWidth(int width) const
{
    // Measured on a layout of its own, so the one painted keeps its width.
    return int(std::ceil(m_measure.layoutFor(m_source, context(), width).height()));
}

QSize MessageContentView::sizeHint() const
{
    // The height returned always belongs to the width returned with it; 480 is used while the view
    // has no width.
    const int w = width() > 0 ? width() : 480;
    return {w, heightForWidth(w)};
}

QSize MessageContentView::minimumSizeHint() const
{
    return {0, 0};
}

void MessageContentView::refresh()
{
    // Both calls are needed: the first makes the parent layout ask for the height again, the
    // second schedules the repaint even if the size stays the same.
    updateGeometry();
    update();
}

void MessageContentView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    contentLayout().paint(&painter, QPointF(0, 0), m_paint, event->rect());
}

void MessageContentView::setHovered(const QString& key)
{
    if (key == m_paint.hoveredKey)
        return;
    m_paint.hoveredKey = key;
    update();
}

void MessageContentView::mouseMoveEvent(QMouseEvent* event)
{
    const ContentElement* e = contentLayout().clickableAt(event->position());
    setHovered(e ? e->key : QString());
    setCursor(e ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void MessageContentView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const ContentElement* e = contentLayout().clickableAt(event->position());
    // The key is kept, not the element pointer, because the layout may be rebuilt before the
    // button is released.
    m_paint.pressedKey = e ? e->key : QString();
    update();
}

void MessageContentView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // Cleared before activate() runs, so the pressed look ends whatever the action does. Pressing
    // on one link and releasing on another activates neither.
    const QString pressed = std::exchange(m_paint.pressedKey, QString());
    update();
    const ContentElement* e = contentLayout().clickableAt(event->position());
    if (e && e->key == pressed)
        activate(*e);
}

void MessageContentView::leaveEvent(QEvent* event)
{
    setHovered({});
    m_paint.pressedKey.clear();
    QWidget::leaveEvent(event);
}

void MessageContentView::wheelEvent(QWheelEvent* event)
{
    QPoint delta = event->angleDelta();
    // Shift turns a vertical wheel into a horizontal one: (0, 120) becomes (120, 0). A delta that
    // already has a horizontal part is left as it is.
    if (delta.x() == 0 && (event->modifiers() & Qt::ShiftModifier))
        delta = QPoint(delta.y(), 0);
    const ContentElement* e = contentLayout().elementAt(event->position());
    // Walk out to the code block or preformatted box holding the point.
    const auto& elements = contentLayout().elements();
    while (e && delta.x() != 0) {
        // One usual wheel notch is 120, which scrolls by -60, towards the start. An element that
        // does not take the scroll returns false and its parent is tried; when none does, the
        // event goes to QWidget, so an enclosing scroll area can have it.
        if (m_cache.current()->scrollBy(e->key, -delta.x() / 2.0)) {
            update();
            return event->accept();
        }
        // Parents are indexes into the element list, negative at the outermost level, which ends
        // the walk.
        e = e->parent >= 0 ? &elements.at(e->parent) : nullptr;
    }
    QWidget::wheelEvent(event);
}

bool MessageContentView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const ContentElement* e = contentLayout().elementAt(help->pos());
        const auto& elements = contentLayout().elements();
        // The innermost element with a tooltip of its own wins; the rectangle given to QToolTip is
        // that element's, so the tip hides once the pointer leaves it.
        while (e && e->toolTip.isEmpty())
            e = e->parent >= 0 ? &elements.at(e->parent) : nullptr;
        if (e)
            QToolTip::showText(help->globalPos(), plainToolTip(e->toolTip), this, e->rect.toAlignedRect());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void MessageContentView::activate(const ContentElement& element)
{
    switch (element.action) {
    case ContentAction::openLink:
        // Anything but http(s) with a host is refused by the opener: shown, never opened.
        openExternalUrl(QUrl(element.target, QUrl::StrictMode));
        break;
    case ContentAction::openProfile:
        emit profileRequested(element.target);
        break;
    case ContentAction::openConversation:
        emit conversationRequested(element.target);
        break;
    case ContentAction::openTranscript: {
        // The signal goes out even when no file matches or there is no client; the dialog needs
        // both.
        emit transcriptRequested(element.target);
        KavroApi* api = m_state ? m_state->api() : currentApi();
        for (const KavroFile& file : m_source.files) {
            if (file.id() == element.target && api)
                TranscriptDialog::openFor(api, file, this);
        }
        break;
    }
    case ContentAction::openImage: {
        KavroApi* api = m_state ? m_state->api() : currentApi();
        for (const KavroFile& file : m_source.files) {
            if (file.id() == element.target)
                ImageViewer::openFor(api, file, this);
        }
        break;
    }
    case ContentAction::download: {
        KavroApi* api = m_state ? m_state->api() : currentApi();
        for (const KavroFile& file : m_source.files) {
            if (file.id() == element.target)
                FileDownload::start(this, api, file);
        }
        break;
    }
    case ContentAction::showMore: {
        // One more slice is shown per click. Going through setSource() makes the view grow to fit
        // it.
        ContentSource more = m_source;
        ++more.shownSlices;
        setSource(more);
        break;
    }
    case ContentAction::press:
    case ContentAction::none:
        break;
    }
}

} // namespace ostrel
