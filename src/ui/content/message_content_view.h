#pragma once
// MessageContentView: one message's content on its own, painted from a MessageContentLayout (for
// tests and for the thread, search and activity views; the timeline paints its layouts itself).
//
// Clicks: links open through openExternalUrl (http and https with a host only; any other address
// is shown and not opened); a mention asks for the member's profile, a channel for its
// conversation (signals); a clip's transcript line opens its transcript (TranscriptDialog, with a
// signal too); a file's download button
// downloads it (FileDownload); block buttons only show that they are pressed. Code blocks scroll
// sideways with a horizontal wheel (or shift and the wheel).

#include "content/content_context.h"
#include "content/content_source.h"
#include "content/message_content_cache.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace ostrel {

class AppState;
class Message;

class MessageContentView : public QWidget
{
    Q_OBJECT
public:
    // With a store, names, conversations and preferences follow it and downloads use its client;
    // without one, setContext() provides them.
    explicit MessageContentView(AppState* state = nullptr, QWidget* parent = nullptr);

    void setSource(const ContentSource& source);
    // The message with the files the store lists for it.
    void setMessage(const Message& message);
    // Replaces what the store would give (tests, previews); a context without a theme takes the
    // application's palette.
    void setContext(const ContentContext& context);

    // The layout at the view's width (built on demand).
    [[nodiscard]] const MessageContentLayout& contentLayout() const;
    // In the view's coordinates; null when absent.
    [[nodiscard]] QRect elementRect(const QString& key) const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

signals:
    void profileRequested(const QString& userId);
    void conversationRequested(const QString& conversationId);
    void transcriptRequested(const QString& fileId);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    [[nodiscard]] ContentContext context() const;
    void activate(const ContentElement& element);
    void refresh();
    void setHovered(const QString& key);

    QPointer<AppState> m_state;
    std::optional<ContentContext> m_context;
    ContentSource m_source;
    mutable MessageContentCache m_cache;
    mutable MessageContentCache m_measure;
    ContentPaintState m_paint;
};

} // namespace ostrel
