/*
 * Shows a filterable list of what others did and turns a click or a key press into an opened
 * conversation or thread. The centre is rebuild(): it checks the chips, collects and filters the
 * items of AppState into m_shown, then hands RowListView a fresh delegate whose callbacks read
 * m_shown by row index. Filter changes, focus moves, relevant store changes and palette changes
 * end in rebuild(), which keeps chips, list and empty page in step. A row has two heights, a cheap
 * estimate and an exact one from the excerpts in m_excerpts, which painting uses too. Opening an
 * item copies what it needs, calls onClose and leaves the rest to a detached coroutine that does
 * not touch the view.
 */
#include "navigation/activity_view.h"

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

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace ostrel {

namespace {

namespace am = metrics::threads;

// The order here is the order of the chips on screen. rebuild() pairs m_chips[i] with entry i, so
// the chips must be created by walking this array.
constexpr ActivityFilter kActivityFilters[] = {ActivityFilter::all, ActivityFilter::mentions,
                                               ActivityFilter::reactions, ActivityFilter::threads};

// One filter chip: its label in a rounded outline, filled and in the link colour when selected.
class ActivityChip : public QAbstractButton
{
public:
    ActivityChip(const QString& label, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // A click on a chip must not take the keyboard from the view, or the arrow keys would stop
        // moving the focus mark.
        setFocusPolicy(Qt::NoFocus);
        // Measured in the bold font of the selected state even while unselected, so selecting a
        // chip neither clips its label nor shifts its neighbours.
        const QFontMetrics bold(TextStyle::smallStrong.at(13).font());
        setFixedSize(bold.horizontalAdvance(label) + 2 * am::chipPadding, am::chipHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const OstrelTheme& theme = OstrelTheme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        const bool on = isChecked();
        p.setPen(QPen(on ? theme.accent : theme.border, 1));
        // The pale blue fill would glare on a dark surface: there the link colour is tinted in.
        const QColor fill = theme.isDark
                                ? QColor(theme.accent.red(), theme.accent.green(), theme.accent.blue(), 40)
                                : fixedColor(kChipSelectedFill);
        p.setBrush(on ? QBrush(fill) : QBrush(Qt::NoBrush));
        // A one pixel pen is centred on its path. Moving the path in by half a pixel puts the
        // stroke on whole pixels and keeps it inside the widget; the radius of half the height
        // then makes the ends full half circles.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        p.setFont(on ? TextStyle::smallStrong.at(13).font() : TextStyle::small.at(13).font());
        p.setPen(on ? theme.accent : theme.textMuted);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The bell of the empty list.
class ActivityEmptyIcon : public QWidget
{
public:
    explicit ActivityEmptyIcon(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(am::emptyIcon, am::emptyIcon);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawPixmap(0, 0,
                     glyphPixmap(icons::bellOutline, am::emptyIcon, OstrelTheme::of(this).textMuted, false,
                                 devicePixelRatioF()));
    }
};

// Opens an item's conversation and, when the item lives in a thread, that thread beside it.
QCoro::Task<> openActivityAt(QPointer<AppState> state, QString conversationId, QString threadTs)
{
    if (!state)
        co_return;
    if (!threadTs.isEmpty()) {
        co_await openThreadIn(state, conversationId, threadTs);
        co_return;
    }
    co_await state->select(conversationId);
}

// The fonts of an activity row and their line heights, measured once per palette.
struct ActivityFonts
{
    // The fonts are declared before the heights on purpose. Members are initialised in declaration
    // order, and the constructor measures these fonts to fill the integers below.
    QFont name = TextStyle::smallStrong.at(14).font();
    QFont action = TextStyle::small.at(14).font();
    QFont time = TextStyle::small.font();
    QFont replies = TextStyle::smallStrong.at(13).font();
    int nameH;
    int repliesH;
    int bodyCharWidth; // of the message text, to guess its lines without shaping it

    explicit ActivityFonts(const OstrelTheme& theme)
        : nameH(QFontMetrics(name).height())
        , repliesH(QFontMetrics(replies).height())
        , bodyCharWidth(std::max(1, QFontMetrics(ContentStyles::of(theme).bodyFont).averageCharWidth()))
    {}
};

// Returns the measured fonts for a palette, keyed by the address of the theme object. The first
// call for a theme inserts an empty pointer and fills it; later calls only look it up. Entries are
// not removed, and since each set lives behind a shared pointer, a returned reference stays valid
// when the hash grows.
const ActivityFonts& activityFonts(const OstrelTheme& theme)
{
    static QHash<const OstrelTheme*, std::shared_ptr<ActivityFonts>> measured;
    auto& fonts = measured[&theme];
    if (!fonts)
        fonts = std::make_shared<ActivityFonts>(theme);
    return *fonts;
}

// The x offset of the text column from the row's left edge. paintRow() reaches the same place by
// stepping x past the icon and the avatar, so a change to either must be made in both.
int activityTextLeft()
{
    return am::rowInset + am::kindIcon + am::columnGap + am::avatar + am::columnGap;
}

} // namespace

ActivityView::ActivityView(AppState* state, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_onClose(std::move(onClose))
{
    setObjectName(keys::activityView);
    // Key presses go to the widget that has the focus, and keyPressEvent() here is what drives the
    // list.
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new PaneHeader(this);
    header->row()->addWidget(new PaneText(QStringLiteral("Activity"),
                                          OstrelTheme::of(this).channelTitle.font(), PaneInk::text, header));
    header->row()->addStretch(1);
    auto* markAll = new PaneButton(icons::doubleCheck, QStringLiteral("Mark all read"), header);
    markAll->setObjectName(keys::markAllRead);
    header->row()->addWidget(markAll);
    auto* close = new PaneButton(icons::close, {}, header);
    close->setObjectName(keys::activityClose);
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    header->row()->addWidget(close);
    column->addWidget(header);
    connect(markAll, &QAbstractButton::clicked, this, [this] {
        // Neither the count nor a failure is reported here (the keyboard command reports them).
        if (m_state)
            startDetached(this, m_state->markAllRead());
    });
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });

    auto* bar = new QWidget(this);
    bar->setFixedHeight(am::filterBarHeight);
    auto* chips = new QHBoxLayout(bar);
    chips->setContentsMargins(am::headerInset, 0, am::headerInset, 0);
    chips->setSpacing(metrics::gap);
    for (const ActivityFilter filter : kActivityFilters) {
        auto* chip = new ActivityChip(activityFilterLabel(filter), bar);
        chip->setObjectName(keys::activityFilter(activityFilterName(filter)));
        chips->addWidget(chip);
        m_chips.append(chip);
        // The filter is captured by value, since the loop variable is gone by the time of a click.
        connect(chip, &QAbstractButton::clicked, this, [this, filter] { setFilter(filter); });
    }
    chips->addStretch(1);
    column->addWidget(bar);

    // The empty page and the list below it both take the stretch of the column. rebuild() shows
    // one and hides the other, so they fill the same place in turn.
    m_empty = new QWidget(this);
    m_empty->setObjectName(keys::activityEmpty);
    {
        auto* emptyColumn = new QVBoxLayout(m_empty);
        emptyColumn->addStretch(1);
        emptyColumn->addWidget(new ActivityEmptyIcon(m_empty), 0, Qt::AlignHCenter);
        emptyColumn->addWidget(new PaneText(QStringLiteral("Nothing here yet"), TextStyle::bodyStrong.font(),
                                            PaneInk::text, m_empty),
                               0, Qt::AlignHCenter);
        // Created without text: the hint depends on the filter, and rebuild() sets it.
        m_emptyHint = new PaneText({}, TextStyle::caption.font(), PaneInk::muted, m_empty);
        emptyColumn->addWidget(m_emptyHint, 0, Qt::AlignHCenter);
        emptyColumn->addStretch(1);
    }
    column->addWidget(m_empty, 1);

    m_list = new RowListView(this);
    m_list->setObjectName(keys::activityList);
    column->addWidget(m_list, 1);

    // Without a state there is nothing to listen to, and the view shows its empty page.
    if (state)
        connect(state, &AppState::changed, this, &ActivityView::sync);
    // The excerpts are laid out in the palette's colours: a new palette lays them out again.
    connect(&ThemeScope::instance(), &ThemeScope::changed, this, &ActivityView::rebuild);
    // The first fill comes last because rebuild() uses the chips, the hint, the empty page and the
    // list, which must all exist by now.
    rebuild();
}

// Selects a filter and puts the focus mark back on the first row, as the old index means nothing
// in a differently filtered list. There is no early return for the filter already in use: the
// click has just toggled that checkable chip off, and rebuild() is what checks it again.
void ActivityView::setFilter(ActivityFilter filter)
{
    m_filter = filter;
    m_focusIndex = 0;
    rebuild();
}

// Rebuilds for the kinds of change a row can depend on: conversations, messages and the open
// thread supply the items, members the names, prefs the clock format. A row that comes to depend
// on other data needs its flag added here, or it will show stale content.
void ActivityView::sync(const ChangeSet& what)
{
    if (what.hasAny(StoreChange::conversations | StoreChange::selection | StoreChange::messages |
                    StoreChange::members | StoreChange::prefs | StoreChange::secondaryView))
        rebuild();
}

// Recomputes everything shown from the state and the filter. The order matters: m_shown is filled
// first, the excerpts get their context next, and only then do the rows go to the list, whose
// callbacks use both.
void ActivityView::rebuild()
{
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(kActivityFilters[i] == m_filter);
    if (m_state) {
        const ThreadSources sources{m_state->conversations(),  m_state->messages(),
                                    m_state->selectedId(),     m_state->threadTs(),
                                    m_state->threadMessages(), m_state->myId()};
        m_shown = filterActivity(collectActivity(sources), m_filter);
    } else {
        m_shown.clear();
    }
    if (m_state)
        m_excerpts.setContext(ContentContext::fromState(*m_state, OstrelTheme::of(this)), m_shown.size());
    m_emptyHint->setText(activityEmptyText(m_filter));
    m_empty->setVisible(m_shown.isEmpty());
    m_list->setVisible(!m_shown.isEmpty());

    // The focus mark sits on the stored index clamped to the list; the index itself stays.
    const int focused = m_shown.isEmpty() ? -1 : std::clamp(m_focusIndex, 0, int(m_shown.size()) - 1);
    // The callbacks capture the clamped focus row by value. Changing m_focusIndex alone therefore
    // moves nothing on screen; it takes another rebuild(). hasFocus() is different: it is asked at
    // each paint, so gaining or losing the keyboard needs just a repaint.
    RowListView::Delegate delegate;
    delegate.height = [this](qsizetype i, int width) { return rowHeight(m_shown.at(i), width); };
    delegate.estimate = [this](qsizetype i, int width) { return estimatedRowHeight(m_shown.at(i), width); };
    delegate.paint = [this, focused](QPainter& p, qsizetype i, const QRect& rect, bool hovered) {
        paintRow(p, m_shown.at(i), rect, hovered, i == focused && hasFocus());
    };
    // The focused row answers to a second key besides its own, so it can be found without knowing
    // which item it holds.
    delegate.keys = [this, focused](qsizetype i) {
        QStringList rowKeys{m_shown.at(i).key()};
        if (i == focused)
            rowKeys.append(keys::activityFocused);
        return rowKeys;
    };
    delegate.activate = [this](qsizetype i) { open(m_shown.at(i)); };
    // Builds the spoken row from the same parts that are painted: actor and action, then the time,
    // then the message with its mentions made plain. An item without text leaves the last part
    // out, so no comma trails.
    delegate.accessibleName = [this](qsizetype i) {
        const ActivityItem& item = m_shown.at(i);
        const NameOf nameOf = [this](const QString& id) { return m_state->displayName(id); };
        const QString action = activityActionText(
            item, conversationLabel(item.conversation, m_state->myId(), nameOf, LabelFor::activity));
        QStringList parts{m_state->displayName(item.actor) + action,
                          formatListTime(tsToTime(item.sortTs), m_state->prefs().clock24h())};
        if (const QString text = plainMentions(item.message.text(), nameOf); !text.isEmpty())
            parts.append(text);
        return parts.join(QStringLiteral(", "));
    };
    m_list->setRows(m_shown.size(), std::move(delegate));
    // The rows are set by now, so the index refers to the new list. This also brings the mark back
    // into view after a key press moves it past the edge.
    if (focused >= 0)
        m_list->ensureRowVisible(focused);
}

void ActivityView::moveFocus(int delta)
{
    if (m_shown.isEmpty())
        return;
    // Stops at both ends instead of wrapping: with 5 rows and the mark on index 4, Down gives
    // clamp(5, 0, 4), which is 4 again.
    m_focusIndex = std::clamp(m_focusIndex + delta, 0, int(m_shown.size()) - 1);
    rebuild();
}

void ActivityView::openFocused()
{
    if (m_focusIndex >= 0 && m_focusIndex < m_shown.size())
        open(m_shown.at(m_focusIndex));
}

void ActivityView::open(const ActivityItem& item)
{
    // Everything needed later is copied before m_onClose runs. The item is a reference into
    // m_shown, and the view that owns it may be gone after the callback.
    QPointer<AppState> state = m_state;
    const QString conversationId = item.conversation.id();
    // A thread item carries the message that starts the thread, so that message's own ts names the
    // thread. A mention or reaction uses the thread its message belongs to; an empty value there
    // makes openActivityAt() select just the conversation.
    const QString threadTs = item.kind == ActivityKind::thread ? item.message.ts() : item.message.threadTs();
    // The workspace goes back to the conversation view, which may retire this view.
    if (m_onClose)
        m_onClose();
    // Started without this view as context, unlike the call behind "Mark all read", because the
    // view may already have been retired by the callback above.
    startDetached(openActivityAt(state, conversationId, threadTs));
}

// Handles plain keys and passes everything else to the base class, which leaves the event to the
// parent widgets.
void ActivityView::keyPressEvent(QKeyEvent* event)
{
    // Keys on the numeric pad carry KeypadModifier, so it is masked out; otherwise the pad's Enter
    // would be turned away here. Ctrl, Shift, Alt and Meta combinations still go on to the base
    // class.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QWidget::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Down:
        moveFocus(1);
        break;
    case Qt::Key_Up:
        moveFocus(-1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        openFocused();
        break;
    case Qt::Key_Escape:
        if (m_onClose)
            m_onClose();
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
    event->accept();
}

void ActivityView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Repaints the list's viewport, as the rows are drawn there and updating this widget alone
    // would leave the mark as it was.
    m_list->viewport()->update();
}

void ActivityView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    m_list->viewport()->update();
}

void ActivityView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The view takes the keyboard when it is shown.
    QTimer::singleShot(0, this, [this] { setFocus(); });
}

void ActivityView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), OstrelTheme::of(this).surface);
}

QString ActivityView::actionLine(const ActivityItem& item) const
{
    if (!m_state)
        return {};
    const NameOf nameOf = [this](const QString& id) { return m_state->displayName(id); };
    return m_state->displayName(item.actor) +
           activityActionText(
               item, conversationLabel(item.conversation, m_state->myId(), nameOf, LabelFor::activity));
}

// The exact height: the name line, then the excerpt if the text is not blank, then the reply count
// for threads, with lineGap before each added part. A row is never lower than its avatar plus
// padding. paintRow() stacks the same parts, so a new part must be added in both and in
// estimatedRowHeight().
int ActivityView::rowHeight(const ActivityItem& item, int width) const
{
    const ActivityFonts& fonts = activityFonts(OstrelTheme::of(this));
    int column = fonts.nameH;
    if (!item.message.text().trimmed().isEmpty()) {
        const int textWidth = width - activityTextLeft() - am::rowInset;
        column +=
            am::lineGap +
            int(std::ceil(m_excerpts.layout(item.key(), item.message.text(), true, textWidth).height()));
    }
    if (item.kind == ActivityKind::thread)
        column += am::lineGap + fonts.repliesH;
    return am::rowPad + std::max(am::avatar, column) + am::rowPad;
}

int ActivityView::estimatedRowHeight(const ActivityItem& item, int width) const
{
    // The lines the text would take at the average character width: no shaping.
    const ActivityFonts& fonts = activityFonts(OstrelTheme::of(this));
    int column = fonts.nameH;
    const QString& text = item.message.text();
    if (!text.trimmed().isEmpty()) {
        // For example, with characters 7 pixels wide and 400 pixels of room, 60 characters need
        // 420 and count as two lines, while 50 need 350 and count as one. Two is the most this
        // guess gives.
        const int lines =
            text.size() * fonts.bodyCharWidth > width - activityTextLeft() - am::rowInset ? 2 : 1;
        column += am::lineGap + int(std::ceil(lines * m_excerpts.lineHeight()));
    }
    if (item.kind == ActivityKind::thread)
        column += am::lineGap + fonts.repliesH;
    return am::rowPad + std::max(am::avatar, column) + am::rowPad;
}

void ActivityView::paintRow(QPainter& p, const ActivityItem& item, const QRect& rect, bool hovered,
                            bool focused) const
{
    if (!m_state)
        return;
    const OstrelTheme& theme = OstrelTheme::of(this);
    const ActivityFonts& fonts = activityFonts(theme);
    if (hovered || focused)
        p.fillRect(rect, theme.hover);
    if (focused)
        p.fillRect(QRect(rect.left(), rect.top(), am::focusBar, rect.height()), theme.accent);

    // Everything below is placed from this top edge and from x, which moves right past the icon
    // and the avatar to the text column.
    const int top = rect.top() + am::rowPad;
    int x = rect.left() + am::rowInset;
    const int right = rect.right() - am::rowInset;
    const char16_t icon = item.kind == ActivityKind::mention    ? icons::atSign
                          : item.kind == ActivityKind::reaction ? icons::addReaction
                                                                : icons::speechBubbles;
    const QColor iconInk = item.kind == ActivityKind::mention    ? theme.accent
                           : item.kind == ActivityKind::reaction ? fixedColor(kResolvedGreen)
                                                                 : theme.textMuted;
    // Centres the smaller icon on the avatar's height. The pixel ratio is that of the device being
    // painted on, which keeps the glyph sharp on scaled screens.
    p.drawPixmap(QPoint(x, top + (am::avatar - am::kindIcon) / 2),
                 glyphPixmap(icon, am::kindIcon, iconInk, false, p.device()->devicePixelRatioF()));
    x += am::kindIcon + am::columnGap;
    // The actor may be unknown to the store; a question mark then stands in for the initials.
    const std::optional<User> actor = m_state->user(item.actor);
    paintMemberAvatar(p, QRectF(x, top, am::avatar, am::avatar), item.actor,
                      actor ? actor->initials() : QStringLiteral("?"));
    x += am::avatar + am::columnGap;

    // The action line: the name in bold, what they did muted, the time at the right.
    const QString time = formatListTime(tsToTime(item.sortTs), m_state->prefs().clock24h());
    // The time is measured first and keeps its full width; the name and the action share what is
    // left of the line.
    const int timeWidth = rowTextWidth(time, fonts.time);
    const int lineH = fonts.nameH;
    paintRowLine(p, QRect(right - timeWidth, top, timeWidth, lineH), time, fonts.time, theme.textMuted);
    const int lineRight = right - timeWidth - metrics::gap;
    const QString name = m_state->displayName(item.actor);
    const NameOf nameOf = [this](const QString& id) { return m_state->displayName(id); };
    const QString action = activityActionText(
        item, conversationLabel(item.conversation, m_state->myId(), nameOf, LabelFor::activity));
    // The name is served before the action. With 200 pixels free, a name of 80 leaves 120 for the
    // action, while a name of 250 is held to 200 and the action is not painted at all.
    const int nameWidth = std::min(rowTextWidth(name, fonts.name), lineRight - x);
    paintRowLine(p, QRect(x, top, nameWidth, lineH), name, fonts.name, theme.text);
    if (lineRight - x - nameWidth > 0)
        paintRowLine(p, QRect(x + nameWidth, top, lineRight - x - nameWidth, lineH), action, fonts.action,
                     theme.textMuted);
    int y = top + lineH;
    if (!item.message.text().trimmed().isEmpty()) {
        const MessageContentLayout& excerpt =
            m_excerpts.layout(item.key(), item.message.text(), true, right - x);
        excerpt.paint(&p, QPointF(x, y + am::lineGap));
        // Advances by the same rounded height that rowHeight() counts, so the reply line lands in
        // the room reserved for it.
        y += am::lineGap + int(std::ceil(excerpt.height()));
    }
    if (item.kind == ActivityKind::thread)
        paintRowLine(p, QRect(x, y + am::lineGap, right - x, 0), replyCountText(item.replyCount),
                     fonts.replies, theme.accent);
}

} // namespace ostrel
