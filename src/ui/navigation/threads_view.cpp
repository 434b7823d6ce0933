/*
 * Draws a list of thread rows under a header with a count, fed either by the store's thread rows
 * or by threads gathered from loaded messages. Store changes pass through sync() to rebuild(), and
 * a palette change goes to rebuild() directly. rebuild() takes over the rows, sets the excerpt
 * context and gives the list a delegate whose closures measure, paint and open rows by index into
 * m_server or m_local, so rows, excerpts and row count have to change together. The keyboard focus
 * lives in the store and is read back into m_focus on a rebuild. Opening a thread calls m_onClose
 * first, which may end this view, so that code works from its own pointer to the store.
 */
#include "navigation/threads_view.h"

#include "app_state.h"
#include "common/element_keys.h"
#include "common/glyph_icon.h"
#include "common/kavro_avatar.h"
#include "common/material_icons.h"
#include "common/pane_header.h"
#include "common/row_list_view.h"
#include "content/content_styles.h"
#include "content/message_content_layout.h"
#include "detached.h"
#include "message_clock.h"
#include "navigation/row_painting.h"
#include "store_changes.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"
#include "theme/theme_scope.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace ostrel {

namespace {

namespace trm = metrics::threads;

// The fonts of a thread row.
struct ThreadRowFonts
{
    QFont context = TextStyle::smallStrong.at(13).font();
    QFont time = TextStyle::small.font();
    QFont author;
    QFont replies = TextStyle::smallStrong.at(13).font();
    // Line heights, measured once: the rows are measured by the hundred.
    int bodyCharWidth; // of the message text, to guess its lines without shaping it
    // Members are initialised in the order they are declared, so these heights must stay below the
    // fonts they measure.
    int contextH;
    int authorH;
    int repliesH;

    explicit ThreadRowFonts(const OstrelTheme& theme)
        : author(theme.senderName.font())
        , bodyCharWidth(std::max(1, QFontMetrics(ContentStyles::of(theme).bodyFont).averageCharWidth()))
        , contextH(QFontMetrics(context).height())
        , authorH(QFontMetrics(author).height())
        , repliesH(QFontMetrics(replies).height())
    {}
};

// The fonts of the palette's rows; palettes are fixed objects, so each is measured once.
const ThreadRowFonts& threadRowFonts(const OstrelTheme& theme)
{
    // Keyed by the palette's address, so a palette changed in place would keep its old
    // measurements. The values are held by pointer because the hash may move its entries when it
    // grows, while the references handed out have to stay valid.
    static QHash<const OstrelTheme*, std::shared_ptr<ThreadRowFonts>> measured;
    auto& fonts = measured[&theme];
    if (!fonts)
        fonts = std::make_shared<ThreadRowFonts>(theme);
    return *fonts;
}

// The threads view's empty-list icon: the forum picture, muted.
class ThreadsEmptyIcon : public QWidget
{
public:
    explicit ThreadsEmptyIcon(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(trm::emptyIcon, trm::emptyIcon);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawPixmap(0, 0,
                     glyphPixmap(icons::speechBubbles, trm::emptyIcon, OstrelTheme::of(this).textMuted, false,
                                 devicePixelRatioF()));
    }
};

bool isDirectKind(const QString& kind)
{
    // Both one-to-one and group direct messages count; such rows are titled "direct message"
    // instead of by a channel name.
    return kind == u"im" || kind == u"mpim";
}

void paintThreadsDot(QPainter& p, int x, int centreY)
{
    // The painter is shared with the rest of the row, so the hint, pen and brush set here must not
    // leak into what is drawn next.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(fixedColor(kUnreadDot));
    // Dividing by 2.0 keeps the half pixel for a dot of odd size; an integer division would shift
    // it off the centre line.
    p.drawEllipse(QRectF(x, centreY - trm::unreadDot / 2.0, trm::unreadDot, trm::unreadDot));
    p.restore();
}

} // namespace

ThreadsView::ThreadsView(AppState* state, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_onClose(std::move(onClose))
{
    setObjectName(keys::threadsView);
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new PaneHeader(this);
    const OstrelTheme& theme = OstrelTheme::of(this);
    header->row()->addWidget(
        new PaneText(QStringLiteral("Threads"), theme.channelTitle.font(), PaneInk::text, header));
    m_count = new PaneText({}, TextStyle::smallStrong.at(13).font(), PaneInk::link, header);
    header->row()->addWidget(m_count);
    header->row()->addStretch(1);
    auto* close = new PaneButton(icons::close, {}, header);
    close->setObjectName(keys::threadsClose);
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    header->row()->addWidget(close);
    // An empty std::function throws when called, so m_onClose is tested here and wherever else it
    // is used.
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    column->addWidget(header);

    m_empty = new QWidget(this);
    m_empty->setObjectName(keys::threadsEmpty);
    {
        auto* emptyColumn = new QVBoxLayout(m_empty);
        emptyColumn->addStretch(1);
        m_emptyIcon = new ThreadsEmptyIcon(m_empty);
        emptyColumn->addWidget(m_emptyIcon, 0, Qt::AlignHCenter);
        emptyColumn->addWidget(new PaneText(QStringLiteral("No threads yet"), TextStyle::bodyStrong.font(),
                                            PaneInk::text, m_empty),
                               0, Qt::AlignHCenter);
        m_emptyHint =
            new PaneText(QStringLiteral("Threads you start, reply to, or are mentioned in show up here."),
                         TextStyle::caption.font(), PaneInk::muted, m_empty);
        emptyColumn->addWidget(m_emptyHint, 0, Qt::AlignHCenter);
        emptyColumn->addStretch(1);
    }
    column->addWidget(m_empty, 1);

    m_list = new RowListView(this);
    m_list->setObjectName(keys::threadsList);
    column->addWidget(m_list, 1);

    if (state)
        connect(state, &AppState::changed, this, &ThreadsView::sync);
    // The excerpts are laid out in the palette's colours: a new palette lays them out again.
    connect(&ThemeScope::instance(), &ThemeScope::changed, this, &ThreadsView::rebuild);
    // Has to come last: rebuild() writes to the count, the empty notice and the list created
    // above. Without a store it returns at once.
    rebuild();
}

void ThreadsView::sync(const ChangeSet& what)
{
    // Typing and presence change nothing here.
    if (what.hasAny(StoreChange::conversations | StoreChange::selection | StoreChange::messages |
                    StoreChange::members | StoreChange::prefs | StoreChange::sideData |
                    StoreChange::secondaryView))
        rebuild();
}

// Chooses the source, refreshes the header and the empty notice, then replaces the list's rows. It
// starts from the store's present state each time, so it can be called for any change.
void ThreadsView::rebuild()
{
    if (!m_state)
        return;
    const std::optional<QList<ThreadRow>>& server = m_state->threads();
    // The optional decides the mode, not the number of rows: an empty list from the server is
    // still server mode and does not fall back to the local threads.
    m_serverMode = server.has_value();
    int following = 0;
    int unread = 0;
    if (m_serverMode) {
        m_server = *server;
        // Only the list of the current mode is filled, which is what keeps followedThreads() empty
        // in server mode.
        m_local.clear();
        following = int(m_server.size());
        for (const ThreadRow& row : std::as_const(m_server))
            unread += row.hasUnread();
        m_focus = m_state->threadsFocus();
    } else {
        m_server.clear();
        const ThreadSources sources{m_state->conversations(),  m_state->messages(),
                                    m_state->selectedId(),     m_state->threadTs(),
                                    m_state->threadMessages(), m_state->myId()};
        m_local = collectFollowedThreads(sources);
        following = int(m_local.size());
        for (const FollowedThread& row : std::as_const(m_local))
            unread += row.unread;
        // Local rows have no keyboard focus; -1 also skips the scrolling at the end.
        m_focus = -1;
    }

    // Unread takes precedence over following: five rows with two unread read "2 unread", five with
    // none unread read "5 following", and no rows hide the label. The object name changes along
    // with the text, so a lookup by key finds the label under its current meaning only.
    if (unread >= 1) {
        m_count->setText(QStringLiteral("%1 unread").arg(unread));
        m_count->setObjectName(keys::threadsUnreadCount);
        m_count->setFont(TextStyle::smallStrong.at(13).font());
        m_count->setInk(PaneInk::link);
    } else {
        m_count->setText(following >= 1 ? QStringLiteral("%1 following").arg(following) : QString());
        m_count->setObjectName(keys::threadsFollowingCount);
        m_count->setFont(TextStyle::small.at(13).font());
        m_count->setInk(PaneInk::muted);
    }
    m_count->setVisible(unread >= 1 || following >= 1);

    const qsizetype count = m_serverMode ? m_server.size() : m_local.size();
    // Set before the rows are handed over, since the delegate's height, estimate and paint all
    // read m_excerpts. The store can be dereferenced because of the check at the top.
    m_excerpts.setContext(ContentContext::fromState(*m_state, OstrelTheme::of(this)), count);
    m_empty->setVisible(count == 0);
    m_list->setVisible(count > 0);
    // With the server's empty list only the title line shows; locally the icon and the hint too.
    m_emptyIcon->setVisible(!m_serverMode);
    m_emptyHint->setVisible(!m_serverMode);

    RowListView::Delegate delegate;
    if (m_serverMode) {
        // The closures hold `this` and an index, not a row, so they read whatever m_server
        // contains at the time of the call. An index is valid only for the rows of the latest
        // rebuild.
        delegate.height = [this](qsizetype i, int width) { return serverRowHeight(m_server.at(i), width); };
        delegate.estimate = [this](qsizetype i, int width) {
            return estimatedRowHeight(serverText(m_server.at(i)), width, false);
        };
        delegate.paint = [this](QPainter& p, qsizetype i, const QRect& rect, bool hovered) {
            // The mark needs both the focused index and the keyboard in this view, which is why
            // the focus events repaint the list.
            paintServerRow(p, m_server.at(i), rect, hovered, i == m_focus && hasFocus());
        };
        delegate.keys = [this](qsizetype i) {
            QStringList rowKeys{keys::threadRow(m_server.at(i).ts())};
            // The focused row carries a second key in addition to its own, whether or not the view
            // holds the keyboard.
            if (i == m_focus)
                rowKeys.append(keys::threadRowFocused);
            return rowKeys;
        };
        delegate.activate = [this](qsizetype i) {
            // A copy, not a reference: openRow() calls m_onClose, which may rebuild or retire this
            // view while the row's ids are still needed.
            const ThreadRow row = m_server.at(i);
            openRow(row.id(), row.ts());
        };
        delegate.accessibleName = [this](qsizetype i) {
            const ThreadRow& row = m_server.at(i);
            const QString where = isDirectKind(row.kind()) ? QStringLiteral("direct message")
                                                           : QStringLiteral("#") + row.name();
            // The store is held by a QPointer and can disappear after the rows were built; the
            // bare user id then stands in for the name.
            QStringList parts{where, m_state ? m_state->displayName(row.user()) : row.user(),
                              row.text().isEmpty() ? QStringLiteral("(message deleted)") : row.text(),
                              replyCountText(row.replyCount())};
            if (row.hasUnread())
                parts.append(QStringLiteral("unread"));
            return parts.join(QStringLiteral(", "));
        };
    } else {
        delegate.height = [this](qsizetype i, int width) { return localRowHeight(m_local.at(i), width); };
        delegate.estimate = [this](qsizetype i, int width) {
            return estimatedRowHeight(m_local.at(i).root.text(), width, true);
        };
        delegate.paint = [this](QPainter& p, qsizetype i, const QRect& rect, bool hovered) {
            paintLocalRow(p, m_local.at(i), rect, hovered);
        };
        delegate.keys = [this](qsizetype i) {
            const FollowedThread& row = m_local.at(i);
            return QStringList{keys::localThreadRow(row.conversation.id(), row.root.ts())};
        };
        // Copies the row for the same reason as the server rows do.
        delegate.activate = [this](qsizetype i) {
            const FollowedThread row = m_local.at(i);
            openRow(row.conversation.id(), row.root.ts());
        };
        delegate.accessibleName = [this](qsizetype i) {
            const FollowedThread& row = m_local.at(i);
            // Checked before nameOf is made, because that closure dereferences the store without a
            // test of its own.
            if (!m_state)
                return row.root.text();
            const NameOf nameOf = [this](const QString& id) { return m_state->displayName(id); };
            QStringList parts{conversationLabel(row.conversation, m_state->myId(), nameOf, LabelFor::threads),
                              m_state->displayName(row.root.user()), plainMentions(row.root.text(), nameOf),
                              replyCountText(row.root.replyCount())};
            if (row.unread)
                parts.append(QStringLiteral("unread"));
            return parts.join(QStringLiteral(", "));
        };
    }
    // The count and the closures go in together, so the list never pairs the new count with
    // closures of the other mode.
    m_list->setRows(count, std::move(delegate));
    // Only after setRows(), as the index refers to the new rows.
    if (m_focus >= 0)
        m_list->ensureRowVisible(m_focus);
}

// Goes by the list's own row count and leaves out the extra key of the focused row, so there is
// exactly one entry per row.
QStringList ThreadsView::rowKeys() const
{
    QStringList shownKeys;
    for (qsizetype i = 0; i < m_list->rowCount(); ++i) {
        shownKeys.append(
            m_serverMode ? keys::threadRow(m_server.at(i).ts())
                         : keys::localThreadRow(m_local.at(i).conversation.id(), m_local.at(i).root.ts()));
    }
    return shownKeys;
}

QString ThreadsView::countText() const
{
    // isVisibleTo() tells whether the label itself was hidden, even while the view is not on
    // screen; isVisible() would be false then and lose the text.
    return m_count->isVisibleTo(this) ? m_count->text() : QString();
}

// Both arguments must outlive the call to m_onClose, so callers pass strings from their own copy
// of the row, not from the view's lists.
void ThreadsView::openRow(const QString& conversationId, const QString& rootTs)
{
    // Taken before closing: once m_onClose has run, no member of this view may be touched. The
    // QPointer also turns null if the store goes away meanwhile.
    QPointer<AppState> state = m_state;
    // The workspace goes back to the conversation view, which may retire this view.
    if (m_onClose)
        m_onClose();
    startDetached(openThreadIn(state, conversationId, rootTs));
}

// Asks the store for the focus instead of using m_focus, and lets the store find the thread. With
// nothing focused it returns before closing, so the view stays open.
void ThreadsView::openFocused()
{
    if (!m_state || m_state->threadsFocus() < 0)
        return;
    QPointer<AppState> state = m_state;
    if (m_onClose)
        m_onClose();
    // m_onClose runs outside code, so the store is tested again through the local pointer.
    if (state)
        startDetached(state->openFocusedThread());
}

void ThreadsView::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is masked out because arrow keys can carry it (on macOS they do). Any other
    // modifier, as in Ctrl+T or Shift+Down, leaves the key to the base class.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !m_state)
        return QWidget::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Down:
        // Moves the focus in the store only; the mark follows when a rebuild reads the new index.
        m_state->moveThreadsFocus(1);
        break;
    case Qt::Key_Up:
        m_state->moveThreadsFocus(-1);
        break;
    case Qt::Key_Right:
    case Qt::Key_T:
    case Qt::Key_End:
        openFocused();
        break;
    case Qt::Key_Escape:
        if (m_onClose)
            m_onClose();
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
    // Reached by each handled key, including one that had nothing to open, so it does not travel
    // on to the parent. Only the event is used here, not the view, which m_onClose may have
    // retired.
    event->accept();
}

void ThreadsView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The rows are painted by the list, so its viewport needs the update; row heights do not
    // depend on focus and nothing is measured again.
    m_list->viewport()->update();
}

void ThreadsView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    m_list->viewport()->update();
}

void ThreadsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_focusedOnce)
        return;
    // Later shows leave the keyboard where it is.
    m_focusedOnce = true;
    // After the first frame: the keyboard comes here, on the first row when the rows are in.
    QTimer::singleShot(0, this, [this] {
        // With `this` as the timer's context, the call is dropped if the view is destroyed first.
        setFocus();
        // Only server rows can take the focus, and one already set in the store is kept.
        if (m_state && m_state->threads() && !m_state->threads()->isEmpty() && m_state->threadsFocus() < 0)
            m_state->focusThread();
    });
}

void ThreadsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), OstrelTheme::of(this).surface);
}

QString ThreadsView::initialsOf(const QString& userId) const
{
    const std::optional<User> user = m_state ? m_state->user(userId) : std::nullopt;
    // An unknown user and a missing store both give "?", so an avatar has something to show in
    // either case.
    return user ? user->initials() : QStringLiteral("?");
}

// Adds up the same blocks that paintServerRow() draws; change the two together. The reply count
// belongs to the text column here, so the avatar matters only when it is taller: an avatar of 36
// beside a column of 70 counts as 70.
int ThreadsView::serverRowHeight(const ThreadRow& row, int width) const
{
    const ThreadRowFonts& fonts = threadRowFonts(OstrelTheme::of(this));
    const int column = fonts.authorH + excerptHeight(keys::threadRow(row.ts()), serverText(row), width) +
                       trm::lineGap + fonts.repliesH;
    return trm::rowPad + fonts.contextH + trm::lineGap + std::max(trm::avatar, column) + trm::rowPad;
}

QString ThreadsView::serverText(const ThreadRow& row)
{
    // Measuring, estimating and painting go through this one helper, so the row's height is worked
    // out for the text that is drawn.
    return row.text().isEmpty() ? QStringLiteral("(message deleted)") : row.text();
}

int ThreadsView::excerptWidth(int rowWidth)
{
    // What remains after the inset on both sides, the avatar and its gap. If these were 16, 36 and
    // 12, a row of 400 would leave 400 - 32 - 36 - 12 = 320.
    return rowWidth - 2 * trm::rowInset - trm::avatar - trm::columnGap;
}

int ThreadsView::excerptHeight(const QString& key, const QString& text, int rowWidth) const
{
    // Rounded up, as a fraction cut off would leave the row too short for its last line. Laying
    // out from a const method works because m_excerpts is mutable.
    return int(std::ceil(m_excerpts.layout(key, text, false, excerptWidth(rowWidth)).height()));
}

int ThreadsView::estimatedRowHeight(const QString& text, int width, bool local) const
{
    // The lines the text would take at the average character width: no shaping.
    const ThreadRowFonts& fonts = threadRowFonts(OstrelTheme::of(this));
    // Guesses one line or two, never more. At an average of 7 pixels and a width of 320, 45
    // characters (315) give one line and 46 (322) give two; line breaks in the text are not
    // considered.
    const int lines = text.size() * fonts.bodyCharWidth > excerptWidth(width) ? 2 : 1;
    const int column = fonts.authorH + int(std::ceil(lines * m_excerpts.lineHeight())) +
                       (local ? 0 : trm::lineGap + fonts.repliesH);
    // Local rows have the replies on a line of their own below the avatar and the text, so they
    // are added outside the max(); server rows count them inside the column.
    const int replies = local ? trm::lineGap + std::max(trm::replyAvatar, fonts.repliesH) : 0;
    return trm::rowPad + fonts.contextH + trm::lineGap + std::max(trm::avatar, column) + replies +
           trm::rowPad;
}

void ThreadsView::paintServerRow(QPainter& p, const ThreadRow& row, const QRect& rect, bool hovered,
                                 bool focused) const
{
    const OstrelTheme& theme = OstrelTheme::of(this);
    const ThreadRowFonts& fonts = threadRowFonts(theme);
    // Painted back to front: the hover fill, the focus bar over it, then the separator across
    // both.
    if (hovered || focused)
        p.fillRect(rect, theme.hover);
    if (focused)
        p.fillRect(QRect(rect.left(), rect.top(), trm::focusBar, rect.height()), theme.accent);
    // QRect::bottom() is the last pixel row inside the rectangle, so the separator stays within
    // this row.
    p.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), theme.borderSubtle);

    const int left = rect.left() + trm::rowInset;
    const int right = rect.right() - trm::rowInset;
    int y = rect.top() + trm::rowPad;
    const bool direct = isDirectKind(row.kind());
    const QString context = (direct ? QStringLiteral("💬 ") : QStringLiteral("# ")) +
                            (direct ? QStringLiteral("direct message") : row.name());
    // Room kept at the right end so that a long channel name stops short of the dot; a row without
    // unread replies gets the full width.
    const int dotRoom = row.hasUnread() ? trm::unreadDot + trm::gapForDot : 0;
    // The rectangle's height is 0 because only its position and width are known yet; the returned
    // line height moves y on and centres the dot.
    const int lineH =
        paintRowLine(p, QRect(left, y, right - left - dotRoom, 0), context, fonts.context, theme.textMuted);
    if (row.hasUnread())
        paintThreadsDot(p, right - trm::unreadDot, y + lineH / 2);
    y += lineH + trm::lineGap;

    paintMemberAvatar(p, QRectF(left, y, trm::avatar, trm::avatar), row.user(), initialsOf(row.user()));
    const int textLeft = left + trm::avatar + trm::columnGap;
    const QRect column(textLeft, y, right - textLeft, 0);
    int cy = y;
    const QString author = m_state ? m_state->displayName(row.user()) : QStringLiteral("unknown");
    cy += paintRowLine(p, QRect(column.left(), cy, column.width(), 0), author, fonts.author, theme.text);
    const MessageContentLayout& excerpt =
        m_excerpts.layout(keys::threadRow(row.ts()), serverText(row), false, column.width());
    excerpt.paint(&p, QPointF(column.left(), cy));
    // Rounded up as in excerptHeight(), so the reply count starts where the measured height
    // expects it.
    cy += int(std::ceil(excerpt.height())) + trm::lineGap;
    paintRowLine(p, QRect(column.left(), cy, column.width(), 0), replyCountText(row.replyCount()),
                 fonts.replies, theme.accent);
}

// Counterpart of paintLocalRow(); a change to one needs the other. The replies line is as tall as
// the larger of its small avatars and its text, and is added even when there are no repliers to
// picture.
int ThreadsView::localRowHeight(const FollowedThread& row, int width) const
{
    const ThreadRowFonts& fonts = threadRowFonts(OstrelTheme::of(this));
    const QString key = keys::localThreadRow(row.conversation.id(), row.root.ts());
    const int column = fonts.authorH + excerptHeight(key, row.root.text(), width);
    return trm::rowPad + fonts.contextH + trm::lineGap + std::max(trm::avatar, column) + trm::lineGap +
           std::max(trm::replyAvatar, fonts.repliesH) + trm::rowPad;
}

void ThreadsView::paintLocalRow(QPainter& p, const FollowedThread& row, const QRect& rect, bool hovered) const
{
    // Names, the conversation label and the clock setting all come from the store, so without it
    // the row stays blank.
    if (!m_state)
        return;
    const OstrelTheme& theme = OstrelTheme::of(this);
    const ThreadRowFonts& fonts = threadRowFonts(theme);
    if (hovered)
        p.fillRect(rect, theme.hover);
    p.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), theme.borderSubtle);
    const NameOf nameOf = [this](const QString& id) { return m_state->displayName(id); };

    const int left = rect.left() + trm::rowInset;
    const int right = rect.right() - trm::rowInset;
    int y = rect.top() + trm::rowPad;
    // Taken from the measured font instead of from paintRowLine(), since the dot and the time are
    // drawn before the label.
    const int lineH = fonts.contextH;
    int x = left;
    if (row.unread) {
        paintThreadsDot(p, x, y + lineH / 2);
        // In local rows the dot comes first and pushes the label to the right; the right end
        // belongs to the time.
        x += trm::unreadDot + trm::gapForDot;
    }
    const QString time = formatListTime(tsToTime(row.lastReplyTs), m_state->prefs().clock24h());
    // The time is measured first and keeps its full width; the label gets what is left between the
    // dot and the time, less a gap.
    const int timeWidth = rowTextWidth(time, fonts.time);
    paintRowLine(p, QRect(right - timeWidth, y, timeWidth, lineH), time, fonts.time, theme.textMuted);
    const QString label = conversationLabel(row.conversation, m_state->myId(), nameOf, LabelFor::threads);
    paintRowLine(p, QRect(x, y, right - timeWidth - metrics::gap - x, lineH), label, fonts.context,
                 row.unread ? theme.text : theme.textMuted);
    y += lineH + trm::lineGap;

    paintMemberAvatar(p, QRectF(left, y, trm::avatar, trm::avatar), row.root.user(),
                      initialsOf(row.root.user()));
    const int textLeft = left + trm::avatar + trm::columnGap;
    int cy = y;
    cy += paintRowLine(p, QRect(textLeft, cy, right - textLeft, 0), m_state->displayName(row.root.user()),
                       fonts.author, theme.text);
    const MessageContentLayout& excerpt = m_excerpts.layout(
        keys::localThreadRow(row.conversation.id(), row.root.ts()), row.root.text(), false, right - textLeft);
    excerpt.paint(&p, QPointF(textLeft, cy));
    cy += int(std::ceil(excerpt.height()));
    // Continues below the taller of avatar and text, matching the max() in localRowHeight(), so a
    // short message does not pull the replies up beside the avatar.
    y = std::max(y + trm::avatar, cy) + trm::lineGap;

    const int repliesH = std::max(trm::replyAvatar, fonts.repliesH);
    int ax = left;
    // mid() returns the whole list when it is shorter than the limit. The limit affects the
    // pictures only; the text still gives the full reply count.
    const QStringList repliers = row.root.replyUsers().mid(0, trm::replyAvatars);
    for (const QString& id : repliers) {
        paintMemberAvatar(
            p, QRectF(ax, y + (repliesH - trm::replyAvatar) / 2.0, trm::replyAvatar, trm::replyAvatar), id,
            initialsOf(id));
        ax += trm::replyAvatar + 4;
    }
    // Widens the gap before the text only when there are avatars. Three of 20 pixels would put it
    // at 3 * (20 + 4) + 4 = 76 from the left; with none it starts at the left edge.
    if (!repliers.isEmpty())
        ax += 4;
    // Centres the text against the avatars: in a line of 20 with text 16 high, it starts 2 pixels
    // down.
    paintRowLine(p, QRect(ax, y + (repliesH - fonts.repliesH) / 2, right - ax, 0),
                 replyCountText(row.root.replyCount()), fonts.replies, theme.accent);
}

} // namespace ostrel
