/*
 * Builds the bodies of the conversation tabs. Files and Pins return an AsyncTab holding a loader
 * coroutine, which asks the server and turns the answer into DenseRow entries. Bookmarks, About
 * and Canvas read their texts once while being built, so a later change in those shows in a newly
 * built tab. These three share scrollingColumn for the frame and tabLabel for the text, and
 * Bookmarks and Canvas fall back to makeEmptyTab when there is nothing to show.
 */
#include "conversation/tab_bodies.h"

#include "app_state.h"
#include "common/element_keys.h"
#include "common/glyph_icon.h"
#include "common/material_icons.h"
#include "content/canvas_unfurls_view.h"
#include "content/file_download.h"
#include "conversation.h"
#include "conversation/async_tab.h"
#include "emoji_shortcodes.h"
#include "kavro_api.h"
#include "message.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"
#include "theme/theme_scope.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ostrel {

namespace {

namespace hm = metrics::header;

// The parameters are taken by value because the coroutine's frame then holds its own copies; a
// reference could dangle once co_await has suspended. A store that is already gone yields an empty
// list.
QCoro::Task<QList<DenseRow>> loadFileRows(QPointer<AppState> state, QString id)
{
    if (!state)
        co_return {};
    const QList<KavroFile> files = co_await state->api()->conversationFiles(id);
    QList<DenseRow> rows;
    rows.reserve(files.size());
    for (const KavroFile& f : files) {
        // A click downloads the file, as its card's button does.
        const auto download = [state, f](QWidget* view) {
            // The click can come long after the load, when the store may have gone, so the pointer
            // is checked again. The file is captured by copy because `files` ends with the
            // coroutine.
            if (state)
                FileDownload::start(view, state->api(), f);
        };
        rows.append({icons::fileIcon, f.name(), f.mimetype() + QStringLiteral(" · ") + tabFileSize(f.size()),
                     keys::fileRow(f.id()), QStringLiteral("Download"), download});
    }
    co_return rows;
}

QCoro::Task<QList<DenseRow>> loadPinRows(QPointer<AppState> state, QString id)
{
    if (!state)
        co_return {};
    const QList<Message> pins = co_await state->api()->pins(id);
    QList<DenseRow> rows;
    rows.reserve(pins.size());
    // simplified() folds line breaks and runs of spaces into single spaces, so a message of three
    // lines becomes one line of text. Unlike a file row, a pin is given no click action.
    for (const Message& m : pins)
        rows.append({icons::pushPin, m.text().simplified(), {}});
    co_return rows;
}

// Much of this text is written by members, so plain text is forced; QLabel would otherwise render
// anything resembling markup. `muted` picks a palette role instead of a colour, which lets the
// label follow palette changes.
QLabel* tabLabel(const QString& text, const TextStyle& style, QWidget* parent, bool muted = false)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(style.font());
    label->setWordWrap(true);
    if (muted)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A scrolling column on the pane background, with the tab's margins.
QVBoxLayout* scrollingColumn(QScrollArea* scroll)
{
    // A resizable widget takes the viewport's width, so word-wrapped labels break there and no
    // sideways scrolling is needed.
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(hm::sideMargin, 16, hm::sideMargin, 16);
    column->setSpacing(metrics::gap);
    // Without this alignment a short column would be spread over the whole height.
    column->setAlignment(Qt::AlignTop);
    // QScrollArea needs the layout in place before setWidget, or the widget does not show. The
    // call also makes the scroll area the owner of `inner`, which was created without a parent;
    // callers reach it again through scroll->widget().
    scroll->setWidget(inner);
    return column;
}

// An icon in the palette's text colour, redrawn when the palette changes.
QLabel* iconLabel(char16_t icon, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // No other line sets the pixmap, so the first picture comes from this callback too. The pixel
    // ratio is read on each run instead of being captured once.
    followTheme(label, [label, icon, size](const OstrelTheme& theme) {
        label->setPixmap(glyphPixmap(icon, size, theme.text, false, label->devicePixelRatioF()));
    });
    return label;
}

} // namespace

QWidget* makeEmptyTab(const QString& text, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    QLabel* label = tabLabel(text, TextStyle::label, box, true);
    label->setObjectName(keys::tabEmpty);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    return box;
}

AsyncTab* makeFilesTab(AppState* state, const QString& conversationId, QWidget* parent)
{
    // The loader outlives this call and may run after the store is gone, hence the guarded pointer
    // and the id copied into the closure.
    const QPointer<AppState> store(state);
    return new AsyncTab(
        keys::filesTab(conversationId), QStringLiteral("No files have been shared here yet."),
        [store, conversationId] { return loadFileRows(store, conversationId); }, parent);
}

AsyncTab* makePinsTab(AppState* state, const QString& conversationId, QWidget* parent)
{
    const QPointer<AppState> store(state);
    return new AsyncTab(
        keys::pinsTab(conversationId), QStringLiteral("Nothing is pinned here yet."),
        [store, conversationId] { return loadPinRows(store, conversationId); }, parent);
}

QWidget* makeBookmarksTab(AppState* state, const QString& conversationId, QWidget* parent)
{
    // A null store is treated like a conversation without bookmarks.
    const QList<Bookmark> bookmarks = state ? state->bookmarksFor(conversationId) : QList<Bookmark>();
    if (bookmarks.isEmpty())
        return makeEmptyTab(QStringLiteral("No bookmarks in this conversation yet."), parent);
    auto* scroll = new QScrollArea(parent);
    QVBoxLayout* column = scrollingColumn(scroll);
    for (const Bookmark& b : bookmarks) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("bookmark-row-") + b.id());
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        line->setSpacing(10);
        const QString glyph =
            b.emoji().isEmpty() ? QStringLiteral("🔖") : emojiGlyph(b.emoji(), QStringLiteral("🔖"));
        line->addWidget(tabLabel(glyph, TextStyle::emoji, row), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(tabLabel(b.title(), TextStyle::labelStrong, row));
        // The link is shown as text: this list has no actions (the bar above the messages opens links).
        texts->addWidget(tabLabel(b.link(), TextStyle::small, row, true));
        line->addLayout(texts, 1);
        column->addWidget(row);
    }
    return scroll;
}

QWidget* makeAboutTab(const Conversation& conversation, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(keys::channelDetails);
    QVBoxLayout* column = scrollingColumn(scroll);
    QWidget* inner = scroll->widget();
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    nameRow->addWidget(
        iconLabel(conversation.isPrivate() ? icons::lockOutline : icons::tag, metrics::icon, inner));
    QLabel* name =
        tabLabel(conversation.name(), TextStyle{TextStyle::Family::text, 18, QFont::ExtraBold}, inner);
    name->setObjectName(keys::channelDetailsName);
    nameRow->addWidget(name, 1);
    column->addLayout(nameRow);
    column->addWidget(tabLabel(conversation.isPrivate() ? QStringLiteral("Private channel")
                                                        : QStringLiteral("Public channel"),
                               TextStyle::caption, inner, true));
    auto* divider = new QFrame(inner);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    // A plain HLine frame is drawn in the WindowText colour, so the theme's border colour goes
    // into that role.
    followTheme(divider, [divider](const OstrelTheme& theme) {
        QPalette p = divider->palette();
        p.setColor(QPalette::WindowText, theme.border);
        divider->setPalette(p);
    });
    column->addSpacing(4);
    column->addWidget(divider);
    column->addSpacing(4);
    // Adds a muted caption, its value and 6 pixels of space. An empty topic or description reads
    // "Not set"; the member count arrives as digits, so zero shows as "0". The values can be
    // selected for copying.
    const auto pair = [&](const QString& label, const QString& value, const QString& key) {
        column->addWidget(tabLabel(label, TextStyle::captionStrong, inner, true));
        QLabel* v = tabLabel(value.isEmpty() ? QStringLiteral("Not set") : value, TextStyle::label, inner);
        v->setObjectName(key);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(v);
        column->addSpacing(6);
    };
    pair(QStringLiteral("Topic"), conversation.topic(), QStringLiteral("channel-details-topic"));
    pair(QStringLiteral("Description"), conversation.purpose(), QStringLiteral("channel-details-purpose"));
    pair(QStringLiteral("Members"), QString::number(conversation.memberCount()),
         QStringLiteral("channel-details-members"));
    return scroll;
}

QWidget* makeCanvasTab(AppState* state, const QString& conversationId, QWidget* parent)
{
    // A null store gives no canvas and leaves through the check below, so the CanvasUnfurlsView
    // further down is handed a non-null one.
    const std::optional<Canvas> canvas = state ? state->canvasFor(conversationId) : std::nullopt;
    if (!canvas)
        return makeEmptyTab(QStringLiteral("This canvas is no longer available."), parent);
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(keys::canvasTab(conversationId));
    QVBoxLayout* column = scrollingColumn(scroll);
    QWidget* inner = scroll->widget();
    QLabel* title = tabLabel(canvas->title().isEmpty() ? QStringLiteral("Untitled canvas") : canvas->title(),
                             TextStyle{TextStyle::Family::text, hm::canvasTitleSize, QFont::Black}, inner);
    title->setObjectName(QStringLiteral("canvas-title"));
    column->addWidget(title);
    QLabel* body = tabLabel(canvas->body(), TextStyle::body, inner);
    body->setObjectName(QStringLiteral("canvas-body"));
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(body);
    auto* unfurls = new CanvasUnfurlsView(state, inner);
    unfurls->setCanvasId(canvas->id());
    column->addWidget(unfurls);
    return scroll;
}

} // namespace ostrel
