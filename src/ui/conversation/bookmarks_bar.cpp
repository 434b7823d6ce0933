/*
 * Paints a channel's bookmarks as a strip of pills, opens a menu for a clicked pill and runs the
 * dialog that adds a bookmark. The bar keeps the list it last drew and rebuilds its pills only
 * when a change in the store's side data yields a different list. Neither an add nor a removal
 * touches the pills directly: both go to the app state, and the strip follows when the state
 * reports a change. An add is a coroutine, so its dialog may be destroyed before the answer
 * arrives and has to be checked for after the wait.
 */
#include "conversation/bookmarks_bar.h"

#include "api_error.h"
#include "app_state.h"
#include "common/action_menu.h"
#include "common/busy_button.h"
#include "common/dialog_frame.h"
#include "common/element_keys.h"
#include "common/glyph_icon.h"
#include "common/material_icons.h"
#include "common/notices.h"
#include "common/open_external_url.h"
#include "common/plain_text.h"
#include "common/retire_later.h"
#include "common/side_scroll_area.h"
#include "common/ui_log.h"
#include "conversation/header_button.h"
#include "detached.h"
#include "emoji_shortcodes.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ostrel {

namespace {

namespace hm = metrics::header;
constexpr int kBookmarkNoticeMs = 3000;
constexpr int kPillPadding = 10;

// The emoji a bookmark carries, as a glyph: a shortcode from the server, or the emoji itself.
QString bookmarkGlyph(const QString& emoji)
{
    // The link sign stands in both for a bookmark without an emoji and for one that emojiGlyph
    // turns into an empty string, so a pill has a glyph either way.
    const QString link = QStringLiteral("🔗");
    if (emoji.isEmpty())
        return link;
    const QString glyph = emojiGlyph(emoji, QString());
    return glyph.isEmpty() ? link : glyph;
}

} // namespace

// ---- Pill ----

BookmarkPill::BookmarkPill(const Bookmark& bookmark, QWidget* parent)
    : QAbstractButton(parent)
    , m_glyph(bookmarkGlyph(bookmark.emoji()))
{
    setObjectName(keys::bookmark(bookmark.id()));
    setText(bookmark.title());
    setPlainToolTip(this, bookmark.link());
    setAccessibleName(bookmark.title());
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(hm::bookmarkPillHeight);
    // The width is fixed once, so the text must already be set: sizeHint measures it. A pill is
    // not updated later; a changed bookmark gets a new pill in BookmarksBar::rebuild.
    setFixedWidth(sizeHint().width());
}

QSize BookmarkPill::sizeHint() const
{
    // These two fonts must be the ones paintEvent draws with, or the fixed width no longer fits
    // the title. Painting leaves the title the width minus both paddings, the glyph and one half
    // gap, which is the title's own advance plus the other half gap.
    const int glyph = QFontMetrics(TextStyle::caption.font()).horizontalAdvance(m_glyph);
    const int title = QFontMetrics(TextStyle::captionStrong.font()).horizontalAdvance(text());
    // A colour emoji can draw a little wider than its advance; the spare pixels keep the title whole.
    return {kPillPadding * 2 + glyph + metrics::gap / 2 + title + metrics::gap / 2, hm::bookmarkPillHeight};
}

void BookmarkPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const OstrelTheme& theme = OstrelTheme::of(this);
    // Reached by Tab, the pill shows the focus ring a chip shows.
    p.setPen(QPen(hasFocus() ? fixedColor(kFocusBlue) : theme.border, 1));
    p.setBrush(m_hovered || hasFocus() ? theme.hover : theme.surface);
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // widget; on the plain rectangle, half of the line would be cut off at the edges.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), metrics::radius, metrics::radius);
    int x = kPillPadding;
    p.setFont(TextStyle::caption.font());
    p.setPen(theme.text);
    const int glyphWidth = QFontMetrics(p.font()).horizontalAdvance(m_glyph);
    p.drawText(QRect(x, 0, glyphWidth, height()), Qt::AlignVCenter, m_glyph);
    x += glyphWidth + metrics::gap / 2;
    p.setFont(TextStyle::captionStrong.font());
    // Clamped at zero so that a pill narrower than its glyph and paddings never passes a negative
    // width on to the elision.
    const int room = std::max(0, width() - x - kPillPadding);
    p.drawText(QRect(x, 0, room, height()), Qt::AlignVCenter,
               QFontMetrics(p.font()).elidedText(text(), Qt::ElideRight, room));
}

void BookmarkPill::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // paintEvent picks the fill from this flag, so each change of it needs an update() to show.
    m_hovered = true;
    update();
}

void BookmarkPill::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

// ---- Add dialog ----

QString bookmarkAddFailure(const std::exception_ptr& failure)
{
    // Status 409 gets the sentence about the limit. Another API error names its code and status:
    // code bad_link with status 400 ends in "(bad_link, http 400)". A failure that carries no API
    // error gets the bare sentence.
    const std::optional<ApiError> api = apiErrorOf(failure);
    if (api && api->statusCode() == 409)
        return QStringLiteral("This channel has reached the bookmark limit.");
    if (api)
        return QStringLiteral("Couldn't add that bookmark. (%1, http %2)")
            .arg(api->code())
            .arg(api->statusCode());
    return QStringLiteral("Couldn't add that bookmark.");
}

AddBookmarkDialog::AddBookmarkDialog(AppState* state, QString conversationId, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_conversationId(std::move(conversationId))
{
    setObjectName(keys::addBookmarkDialog);
    const OstrelTheme& theme = OstrelTheme::of(this);
    const QString title = QStringLiteral("Add a bookmark");
    QVBoxLayout* column = frameDialog(this, title, metrics::dialogGap);
    column->addWidget(plainLabel(title, TextStyle::titleSmall.font(), theme.text));
    // Adds a caption and its edit to the column and returns the edit, so the order of the calls
    // below is the order on screen and, as the edits are created in it, the Tab order too.
    const auto field = [&](const QString& label, const QString& hint, const QString& key) {
        column->addWidget(plainLabel(label, TextStyle::captionStrong.font(), theme.text));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(key);
        edit->setPlaceholderText(hint);
        edit->setFont(TextStyle::label.font());
        edit->setMinimumHeight(metrics::buttonHeight);
        column->addWidget(edit);
        return edit;
    };
    m_title = field(QStringLiteral("Title"), QStringLiteral("e.g. Roadmap"), keys::bookmarkTitleField);
    m_link = field(QStringLiteral("Link"), QStringLiteral("https://..."), keys::bookmarkLinkField);
    m_error = plainLabel(QString(), TextStyle::caption.font(), fixedColor(kAlertRed));
    m_error->setObjectName(keys::bookmarkAddError);
    m_error->hide();
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(keys::bookmarkAddCancel);
    // QDialog clicks an auto-default button on Enter. It is off for both buttons, so that Enter in
    // a field does only what the returnPressed connections below say and cannot also press Cancel.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    m_confirm = new BusyButton(QStringLiteral("Add"), this);
    m_confirm->setObjectName(keys::bookmarkAddConfirm);
    m_confirm->setAutoDefault(false);
    connect(m_confirm, &QPushButton::clicked, this, &AddBookmarkDialog::submit);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);
    // Enter in the link field adds; in the title field it moves on to the link.
    connect(m_link, &QLineEdit::returnPressed, this, &AddBookmarkDialog::submit);
    connect(m_title, &QLineEdit::returnPressed, m_link, qOverload<>(&QWidget::setFocus));
    setFixedWidth(hm::addBookmarkWidth);
    m_title->setFocus();
}

QString AddBookmarkDialog::error() const
{
    // isHidden() tells whether the label itself was hidden, whatever its parents do, so a refusal
    // is still reported while the dialog as a whole is not on screen.
    return m_error->isVisible() || !m_error->isHidden() ? m_error->text() : QString();
}

void AddBookmarkDialog::submit()
{
    // Enter in the link field comes here without going through the button, so a second add during
    // a running one has to be stopped here.
    if (m_confirm->isBusy())
        return;
    const QString title = m_title->text().trimmed();
    const QString link = m_link->text().trimmed();
    // Both are needed; the link's form is the server's to judge.
    if (title.isEmpty() || link.isEmpty())
        return;
    // The link goes first, although the form asks for the title first. Both are QStrings, so the
    // compiler would not notice a swap.
    add(link, title);
}

QCoro::Task<> AddBookmarkDialog::add(QString link, QString title)
{
    // The dialog is a child of the bar, and the bar is retired when the conversation changes,
    // which can happen during the wait below. No member may be touched after the wait until this
    // pointer has been checked.
    QPointer<AddBookmarkDialog> self(this);
    if (!m_state)
        co_return;
    m_confirm->setBusy(true);
    m_error->hide();
    // The failure is carried out of the handler so that success and refusal share the steps after
    // the wait: first the check that the dialog still exists, then the end of the busy state.
    std::exception_ptr failure;
    try {
        co_await m_state->addBookmark(m_conversationId, link, title);
    } catch (...) {
        failure = std::current_exception();
        qCDebug(lcUi) << Q_FUNC_INFO << "refused:" << failureCode(failure);
    }
    if (!self)
        co_return;
    m_confirm->setBusy(false);
    if (!failure) {
        // Sent before accept(), so listeners hear of the result while the dialog is still open.
        // Nothing is sent when the dialog went away during the wait or there was no state to add
        // to.
        emit settled(true);
        accept();
        co_return;
    }
    // The member's input stays as typed; the reason shows under it and as a notice.
    const QString reason = bookmarkAddFailure(failure);
    m_error->setText(reason);
    m_error->show();
    Notices::show(this, reason, kBookmarkNoticeMs);
    emit settled(false);
}

// ---- Bar ----

BookmarksBar::BookmarksBar(AppState* state, QString conversationId, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_conversationId(std::move(conversationId))
{
    setObjectName(keys::bookmarksBar);
    setMinimumHeight(hm::bookmarksBarHeight);
    auto* row = new QHBoxLayout(this);
    // The bottom margin is one pixel larger than the top one, the height of the border line
    // paintEvent draws along the lower edge.
    row->setContentsMargins(hm::sideMargin, 4, hm::sideMargin - 8, 5);
    row->setSpacing(metrics::gap);
    auto* icon = new HeaderButton(icons::bookmarkBorder, QString(), QString(), this);
    // This button serves only as a picture at the head of the row: it lets the mouse through and
    // takes no focus, so it is no Tab stop.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon->setFocusPolicy(Qt::NoFocus);
    icon->setAccessibleName(QStringLiteral("Bookmarks"));
    row->addWidget(icon);

    auto* scroll = new SideScrollArea(hm::bookmarkPillHeight + 4, this);
    auto* strip = new QWidget;
    strip->setAutoFillBackground(false);
    m_pills = new QHBoxLayout(strip);
    m_pills->setContentsMargins(0, 0, 0, 0);
    m_pills->setSpacing(6);
    // This stretch stays the last item for the bar's life. It keeps the pills to the left, and
    // rebuild counts on it being there.
    m_pills->addStretch(1);
    scroll->setWidget(strip);
    row->addWidget(scroll, 1);

    auto* add = new HeaderButton(icons::plus, keys::bookmarkAdd, QStringLiteral("Add a bookmark"), this);
    add->setLabel(QStringLiteral("Add"));
    connect(add, &QAbstractButton::clicked, this, [this] { openAddDialog(); });
    row->addWidget(add);

    if (state)
        connect(state, &AppState::changed, this, &BookmarksBar::sync);
    // Has to come after m_pills and its stretch exist. Without a state it returns at once and the
    // strip stays empty.
    rebuild();
}

void BookmarksBar::sync(const ChangeSet& what)
{
    if (what.has(StoreChange::sideData))
        rebuild();
}

void BookmarksBar::rebuild()
{
    if (!m_state)
        return;
    const QList<Bookmark> now = m_state->bookmarksFor(m_conversationId);
    // Side data can change without this channel's bookmarks changing. Leaving early then keeps the
    // existing pills, and with them their hover and keyboard focus.
    if (now == m_shown)
        return;
    m_shown = now;
    // Stops at one item, the trailing stretch. With three pills the count goes from 4 to 1. takeAt
    // hands over only the layout item, which is deleted here; the widget is separate and goes to
    // retireLater.
    while (m_pills->count() > 1) {
        QLayoutItem* item = m_pills->takeAt(0);
        retireLater(item->widget());
        delete item;
    }
    int at = 0;
    for (const Bookmark& bookmark : std::as_const(m_shown)) {
        auto* pill = new BookmarkPill(bookmark, m_pills->parentWidget());
        // The click handler keeps the id rather than the bookmark, and openMenu looks it up in the
        // list shown at the time of the click.
        const QString id = bookmark.id();
        connect(pill, &QAbstractButton::clicked, this, [this, id] { openMenu(id); });
        m_pills->insertWidget(at++, pill);
    }
}

QMenu* BookmarksBar::openMenu(const QString& bookmarkId)
{
    const auto it = std::find_if(m_shown.cbegin(), m_shown.cend(),
                                 [&](const Bookmark& b) { return b.id() == bookmarkId; });
    if (it == m_shown.cend())
        return nullptr;
    // A copy, since a change in the store can replace m_shown while the menu is open. For the same
    // reason the actions below capture their values instead of referring to the list.
    const Bookmark bookmark = *it;
    auto* menu = new QMenu(this);
    menu->setObjectName(keys::bookmarkMenu);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const OstrelTheme& theme = OstrelTheme::of(this);
    const qreal dpr = devicePixelRatioF();
    const auto icon = [&](char16_t code) {
        return QIcon(glyphPixmap(code, metrics::iconSmall, theme.textMuted, false, dpr));
    };

    // Only a web address with a host opens; anything else stays text to copy.
    const QUrl url(bookmark.link(), QUrl::StrictMode);
    // The scheme and host are both checked: "example.com/page" parses as a relative path with
    // neither, and "mailto:" has a scheme but no host, so "Open link" is disabled for both while
    // "Copy link" still works.
    const QString scheme = url.scheme().toLower();
    const bool openable = url.isValid() && !url.host().isEmpty() &&
                          (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
    QAction* open = menu->addAction(icon(icons::openInNew), QStringLiteral("Open link"));
    open->setObjectName(QStringLiteral("bookmark-open-") + bookmark.id());
    open->setEnabled(openable);
    connect(open, &QAction::triggered, this, [this, url] {
        if (!openExternalUrl(url))
            Notices::show(this, QStringLiteral("Couldn't open that link."));
    });
    QAction* copy = menu->addAction(icon(icons::openInNew), QStringLiteral("Copy link"));
    copy->setObjectName(keys::bookmarkCopy);
    const QString link = bookmark.link();
    connect(copy, &QAction::triggered, this, [this, link] {
        QApplication::clipboard()->setText(link);
        Notices::show(this, QStringLiteral("Bookmark link copied"), 2000);
    });
    QAction* remove = menu->addAction(icon(icons::deleteOutline), QStringLiteral("Remove"));
    remove->setObjectName(keys::bookmarkRemove(bookmark.id()));
    // A guarded pointer, checked when the action fires, because the menu may stay open for any
    // length of time after this point.
    const QPointer<AppState> state = m_state;
    const QString conversationId = m_conversationId;
    connect(remove, &QAction::triggered, this, [this, state, conversationId, id = bookmark.id()] {
        if (state)
            startDetached(this, state->removeBookmark(conversationId, id)); // quiet on failure
    });
    // The pill is found by the object name its constructor set. The menu opens two pixels below
    // it, or at the mouse when no such pill is found.
    QWidget* pill = findChild<QWidget*>(keys::bookmark(bookmark.id()));
    popupInWindow(menu, pill ? pill->mapToGlobal(QPoint(0, pill->height() + 2)) : QCursor::pos(), this);
    return menu;
}

AddBookmarkDialog* BookmarksBar::openAddDialog()
{
    auto* dialog = new AddBookmarkDialog(m_state, m_conversationId, this);
    // The dialog deletes itself once closed, and open() returns without waiting for that, so the
    // returned pointer is good only while the dialog is open.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    dialog->titleField()->setFocus();
    return dialog;
}

void BookmarksBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const OstrelTheme& theme = OstrelTheme::of(this);
    p.fillRect(rect(), theme.surface);
    p.fillRect(QRect(0, height() - 1, width(), 1), theme.border);
}

} // namespace ostrel
