/*
 * Draws a conversation's or a thread's messages in a scroll area where rows carry estimated
 * heights until they come near the viewport and are laid out. Messages enter through setConfig,
 * which reconciles the rows, rebuilds their tops and ends in settle. settle measures the rows
 * around the view, corrects tops and range, and holds the view at the end or on an anchor row.
 * Scrolling, resizing and painting go through settle too, so m_rows, m_revisions and m_tops must
 * agree before it runs. Near the top, older pages are requested from the store.
 */
#include "timeline/message_list.h"

#include "app_state.h"
#include "common/avatar_photos.h"
#include "common/element_keys.h"
#include "common/open_external_url.h"
#include "common/plain_text.h"
#include "common/ui_log.h"
#include "content/file_download.h"
#include "content/file_images.h"
#include "content/image_viewer.h"
#include "content/transcript_dialog.h"
#include "content/untrusted_images.h"
#include "conversation.h"
#include "detached.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"
#include "theme/theme_scope.h"
#include "timeline/edit_box.h"
#include "timeline/hover_actions.h"
#include "timeline/jump_to_latest_pill.h"
#include "timeline_rules.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDateTime>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QUrl>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace m = metrics::timeline;

// The hover bar, edit box and pill are created here, before anything can call settle: it ends in
// onScroll and placeOverlays, which use all three without a null check.
MessageList::MessageList(AppState* state, const QString& conversationId, const QString& identity,
                         QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_state(state)
    , m_conversationId(conversationId)
    , m_identity(identity)
    , m_labelsDay(QDate::currentDate())
    , m_midnight(new QTimer(this))
{
    setObjectName(keys::messageList);
    m_midnight->setObjectName(QStringLiteral("day-turn"));
    m_midnight->setSingleShot(true);
    m_midnight->setTimerType(Qt::PreciseTimer); // a coarse timer may go off minutes early
    // The timer is single-shot, so each turn arms the next one. Going off early does no harm:
    // dayTurned returns when the date is still the one the labels were made for.
    connect(m_midnight, &QTimer::timeout, this, [this] {
        dayTurned(QDate::currentDate());
        armMidnight();
    });
    armMidnight();
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);

    m_hoverBar = new HoverActions(viewport());
    m_hoverBar->hide();
    m_editBox = new EditBox(viewport());
    m_editBox->hide();
    m_pill = new JumpToLatestPill(this);
    m_pill->hide();
    connect(m_pill, &QAbstractButton::clicked, this, &MessageList::jumpToLatest);

    connect(m_editBox, &EditBox::heightChanged, this, [this] {
        if (!m_editingTs.isEmpty()) {
            // The height signal may come for a message whose row is not in the list; indexOf then
            // gives -1 and no row is resized.
            if (const qsizetype i = indexOf(m_editingTs); i >= 0)
                m_rows[size_t(i)]->setEditHeight(
                    m_editBox->heightFor(int(m_rows[size_t(i)]->editRect().width())));
            settle();
            viewport()->update();
        }
    });
    connect(&ThemeScope::instance(), &ThemeScope::changed, this, &MessageList::contextChanged);
    const auto imageSettled = [this](const QString& url) {
        // One row showing the image is enough to stop at: contextChanged starts a new generation
        // for the whole list, so the other rows are covered as well.
        for (const auto& row : m_rows) {
            if (row->isLaidOut() && row->content() && row->content()->showsImage(url)) {
                contextChanged();
                return;
            }
        }
    };
    connect(&UntrustedImages::instance(), &UntrustedImages::settled, this, imageSettled);
    connect(&FileImages::instance(), &FileImages::settled, this, &MessageList::fileImageSettled);
    // A member's photo arriving repaints the avatars of the rows and thread summaries.
    connect(&AvatarPhotos::instance(), &AvatarPhotos::photoReady, viewport(), qOverload<>(&QWidget::update));
    // A file's download moving on repaints its cards; nothing is laid out again.
    connect(&DownloadsInProgress::instance(), &DownloadsInProgress::changed, viewport(),
            qOverload<>(&QWidget::update));
    wireActions();
    rebuildContext();
}

MessageList::~MessageList() = default;

// Gathers what the rows need for layout and painting into m_context. Without a store the content
// part is reset to a blank one that carries just the theme.
void MessageList::rebuildContext()
{
    m_context.state = m_state;
    m_context.theme = &OstrelTheme::of(this);
    m_context.conversationId = m_conversationId;
    m_context.inThread = m_config.inThread;
    if (m_state) {
        m_context.content = ContentContext::fromState(*m_state, *m_context.theme);
        m_context.compact = m_state->prefs().isCompact();
        m_context.clock24h = m_state->prefs().clock24h();
    } else {
        m_context.content = ContentContext();
        m_context.content.theme = m_context.theme;
    }
    // A new generation makes the context differ from the one earlier layouts were made under, so
    // isMeasured can tell them apart and settle lays the nearby rows out again.
    m_context.generation = ++m_generations;
}

void MessageList::contextChanged()
{
    // The anchor has to be taken while the old heights and tops still hold. At the bottom it is
    // not restored, since settle follows the end there by itself.
    const Anchor anchor = captureAnchor();
    rebuildContext();
    settle();
    if (!m_atBottom)
        restoreAnchor(anchor);
    viewport()->update();
}

void MessageList::fileImageSettled(const QString& fileId)
{
    // A thumbnail that arrived fills the placeholder of the same size: only the rows showing it
    // are repainted. One that failed turns back into a card of another height: all is settled again.
    const FileImages& files = FileImages::instance();
    const bool ready = files.state(fileId) == FileImages::State::ready;
    const QImage image = ready ? files.image(fileId) : QImage();
    const QString key = keys::fileImage(fileId);
    const qreal y0 = scrollY();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        MessageRow& row = *m_rows[i];
        MessageContentLayout* content = row.isLaidOut() ? row.content() : nullptr;
        if (!content || !content->showsImage(fileId))
            continue;
        // The image could not simply be put in place. If that left the content out of date,
        // contextChanged settles the whole list and the loop ends, as no row then needs a repaint
        // of its own.
        if (!ready || !content->showFileImage(fileId, image)) {
            if (!content->isCurrent(m_context.content)) {
                contextChanged();
                return;
            }
            continue;
        }
        // Element rects are relative to their row. Adding the row's top gives content coordinates,
        // and subtracting the scroll position gives viewport ones.
        const QRectF box = row.elementRect(key).translated(0, m_tops.at(qsizetype(i)) - y0);
        viewport()->update(box.toAlignedRect());
    }
}

// ---- Configuration ----

void MessageList::setConfig(Config config)
{
    // Taken before reconcile, while the rows and m_tops still describe what the reader sees.
    const Anchor anchor = captureAnchor();
    // A reader resting at the very end stays there when rows grow or shrink.
    const bool pinned = m_atBottom && !m_openPending && !m_rows.empty() && m_width > 0 && isAtEnd();
    const bool openChanged = config.openAtTs != m_config.openAtTs;
    const bool inThreadChanged = config.inThread != m_config.inThread;
    // Copied out before the config is moved into m_config, whose own list is cleared further down.
    const QList<Message> messages = config.messages;
    const std::optional<QString> oldDivider = m_config.unreadFromTs;
    m_config = std::move(config);
    if (inThreadChanged)
        rebuildContext();
    // m_lastCount is the row count after the previous call, so a list that was emptied counts as
    // filled for the first time again and paging is decided afresh.
    const bool firstFill = m_lastCount == 0;

    // Gives the first row whose height may differ. Tops above it are kept, so a message arriving
    // at the end does not make rebuildTops walk the conversation.
    qsizetype firstChanged = reconcile(messages);
    if (firstFill) {
        // A first page as long as the history's page may have older messages behind it. A thread's
        // replies come whole: there is no older page, and the conversation's history is not it.
        // Decided before the tops: a whole history has its start drawn above the first row.
        m_mayHaveOlder = qsizetype(m_rows.size()) >= 50 && !m_config.inThread;
    }
    // The list keeps rows, not the store's list: holding it would make the store copy the whole
    // list on its next change.
    m_config.messages.clear();
    // The hovered row's message may have changed (a reaction toggled, an edit): its bar follows.
    refreshHoverBar();
    if (oldDivider != m_config.unreadFromTs) {
        // The divider may leave one row and appear on another, changing heights anywhere in the
        // list, so each row is set and the tops are rebuilt from the first row.
        for (const auto& row : m_rows)
            row->setDivider(m_config.unreadFromTs && *m_config.unreadFromTs == row->ts());
        firstChanged = 0;
    }
    rebuildTops(firstChanged);
    updateScrollRange();

    // Arrivals: what is newer than the newest message seen before (older pages are not arrivals).
    const qsizetype n = qsizetype(m_rows.size());
    // Counts back from the end until a row no newer than the last known newest. With "103" seen
    // before and rows ending in "103", "104", "105", arrived is 2. An empty m_lastNewestTs, as on
    // the first fill, gives 0.
    qsizetype arrived = 0;
    for (qsizetype i = n - 1; i >= 0 && !m_lastNewestTs.isEmpty() && m_rows[size_t(i)]->ts() > m_lastNewestTs;
         --i)
        ++arrived;
    if (firstFill) {
        // Paging was decided above.
    } else if (n < m_lastCount && arrived == 0) {
        // Rows went away and none arrived: the count of new messages may include removed ones, so
        // it starts over.
        m_newCount = 0;
        emit bottomStateChanged();
    } else if (arrived > 0 && m_atBottom) {
        // A reader at the bottom is taken along to the new end by the next settle; a reader
        // further up keeps their place, and the arrivals go into the pill's count.
        m_snapPending = true;
    } else if (arrived > 0) {
        m_newCount += int(arrived);
        emit bottomStateChanged();
    }
    m_lastCount = n;
    m_lastNewestTs = n > 0 ? m_rows.back()->ts() : QString();

    if (pinned)
        m_snapPending = true;
    if (openChanged)
        m_openPending = true;
    // The anchor is restored just when nothing else will place the view: a pending open position
    // or snap is carried out by settle below.
    if (!m_openPending && !m_snapPending)
        restoreAnchor(anchor);
    settle();
    placeOverlays();
    followPointer();
    viewport()->update();
}

// Brings m_rows and m_revisions in line with `messages`, reusing rows so their layouts survive.
// Returns the index of the first row whose height may have changed, or messages.size() when the
// remaining rows are untouched. With rows A B C and messages A C D, A is the unchanged head, B is
// dropped, C is kept but touched because its upper neighbour went, D is new, and the result is 1.
qsizetype MessageList::reconcile(const QList<Message>& messages)
{
    // Rows whose message kept its revision are unchanged: only the rows from the first one that
    // did not are walked, so arrivals at the end cost what arrived, not the whole conversation.
    const qsizetype oldCount = qsizetype(m_rows.size());
    const qsizetype common = std::min(oldCount, messages.size());
    qsizetype head = 0;
    while (head < common && m_revisions[size_t(head)] == messages.at(head).revision())
        ++head;
    if (head == oldCount && head == messages.size())
        return head;

    // The rest of both lists, in ts order: walk them together, keeping the rows of messages still
    // there. touched[k] is about message head + k.
    std::vector<std::unique_ptr<MessageRow>> next;
    next.reserve(size_t(messages.size() - head));
    QList<bool> touched(messages.size() - head, false);
    size_t i = size_t(head);
    // i runs over the old rows and moves forward only. Rows behind it have been moved out and are
    // null, or belong to messages that are gone, so nothing may read them again.
    for (qsizetype j = head; j < messages.size(); ++j) {
        const Message& message = messages.at(j);
        const qsizetype k = j - head;
        if (i < m_rows.size() && m_revisions[i] == message.revision()) {
            next.push_back(std::move(m_rows[i]));
            ++i;
            continue;
        }
        // Old rows with a smaller ts have no message any more. They are merely stepped over here
        // and are destroyed when m_rows is cut back to the head.
        while (i < m_rows.size() && m_rows[i]->ts() < message.ts()) {
            ++i;
            touched[k] = true; // the row above it went away
        }
        if (i < m_rows.size() && m_rows[i]->ts() == message.ts()) {
            if (!(m_rows[i]->message() == message)) {
                m_rows[i]->setMessage(message);
                touched[k] = true;
                // The row below is touched too: whether it is grouped and whether it carries a day
                // label depend on the message above it.
                if (k + 1 < touched.size())
                    touched[k + 1] = true;
            }
            next.push_back(std::move(m_rows[i]));
            ++i;
        } else {
            auto row = std::make_unique<MessageRow>(message);
            row->setDivider(m_config.unreadFromTs && *m_config.unreadFromTs == message.ts());
            next.push_back(std::move(row));
            touched[k] = true;
            if (k + 1 < touched.size())
                touched[k + 1] = true;
        }
    }
    // Everything past the head is dropped and appended again from `next`. Both vectors change
    // together, since m_revisions[i] must belong to m_rows[i] for the next comparison.
    m_rows.resize(size_t(head));
    m_revisions.resize(size_t(head));
    for (auto& row : next) {
        m_revisions.push_back(row->message().revision());
        m_rows.push_back(std::move(row));
    }
    // The tops are rebuilt after this: only forget rows that went away, nothing that lays out.
    if (!m_editingTs.isEmpty() && indexOf(m_editingTs) < 0) {
        // Without its row the edit has no place to be shown, so editing ends here and the box is
        // hidden.
        m_editingTs.clear();
        m_editBox->hide();
    }
    if (!m_hoveredTs.isEmpty() && indexOf(m_hoveredTs) < 0) {
        m_hoveredTs.clear();
        m_hoverBar->hide();
    }
    // regroup runs only now because it reads the neighbour above through m_rows, which is complete
    // from this point on.
    qsizetype first = messages.size();
    for (qsizetype k = 0; k < touched.size(); ++k) {
        if (touched.at(k)) {
            first = std::min(first, head + k);
            regroup(head + k, head + k + 1);
        }
    }
    // Rows removed at the end change nothing above them.
    return first;
}

// Recomputes what a row takes from its upper neighbour, for the half-open range from..to; indexes
// outside the list are cut off. Callers must rebuild the tops afterwards, from the first regrouped
// row at the latest, because the estimate may give another height.
void MessageList::regroup(qsizetype from, qsizetype to)
{
    for (qsizetype j = std::max<qsizetype>(0, from); j < to && j < qsizetype(m_rows.size()); ++j) {
        MessageRow& row = *m_rows[size_t(j)];
        const Message* previous = j > 0 ? &m_rows[size_t(j - 1)]->message() : nullptr;
        row.setGrouped(previous && continuesGroup(*previous, row.message()));
        // The first message of each local day carries the day's date above it.
        const QDate day = row.message().time().date();
        // The first row has no message above it, so it gets a day label and is not grouped.
        const bool newDay = !previous || previous->time().date() != day;
        row.setDayLabel(newDay ? dayDividerLabel(day, m_labelsDay) : QString());
        row.estimate(m_context, m_width);
    }
}

void MessageList::armMidnight()
{
    const QDateTime now = QDateTime::currentDateTime();
    // At 23:59:30 there are 30,000 ms to midnight, so the timer gets 31,000. The upper bound of 26
    // hours leaves room for a 25-hour day when clocks go back, and its 93,600,000 ms fit an int.
    const QDateTime next(now.date().addDays(1), QTime(0, 0));
    // A second past midnight, so the date has surely turned when it goes off.
    m_midnight->start(int(std::clamp<qint64>(now.msecsTo(next) + 1000, 1000, 26LL * 3600 * 1000)));
}

// Labels such as the one for the current day depend on m_labelsDay, so rows that carry a label are
// regrouped against the new date. The others are skipped: the day a message belongs to has not
// changed.
void MessageList::dayTurned(const QDate& today)
{
    if (today == m_labelsDay)
        return;
    m_labelsDay = today;
    const Anchor anchor = captureAnchor();
    qsizetype first = -1;
    for (qsizetype j = 0; j < qsizetype(m_rows.size()); ++j) {
        if (m_rows[size_t(j)]->dayLabel().isEmpty())
            continue;
        regroup(j, j + 1);
        if (first < 0)
            first = j;
    }
    if (first < 0)
        return;
    // `first` is the topmost relabelled row, as the loop runs downward; the tops above it still
    // hold.
    rebuildTops(first);
    settle();
    if (!m_atBottom)
        restoreAnchor(anchor);
    viewport()->update();
}

// ---- Geometry ----

qreal MessageList::topInset() const
{
    // The space above the first row. The failure row and the history's start never add up, since
    // showsHistoryStart is false while m_olderFailed is set.
    return m::listInset + (m_olderFailed ? m::failureRowHeight : 0) + historyStartHeight();
}

// The result points into the store's list, so use it at once and do not keep it across a change of
// the store. Null without a store or when the conversation is not listed.
const Conversation* MessageList::listedConversation() const
{
    if (!m_state)
        return nullptr;
    const auto& list = m_state->conversations();
    const auto it = std::find_if(list.cbegin(), list.cend(),
                                 [&](const Conversation& c) { return c.id() == m_conversationId; });
    return it == list.cend() ? nullptr : &*it;
}

qreal MessageList::historyStartHeight() const
{
    if (!showsHistoryStart())
        return 0;
    const Conversation* conversation = listedConversation();
    // The same test as in paintHistoryStart: the purpose line is drawn for conversations that are
    // not DMs and have one. The two must agree, or the text and the space reserved for it differ.
    const bool purpose = conversation && !conversation->isDM() && !conversation->purpose().isEmpty();
    return m::introTitleHeight + (purpose ? m::introPurposeHeight : 0) + m::introGap;
}

bool MessageList::showsHistoryStart() const
{
    // The heading appears once no older page is expected. Since it adds to topInset, code that
    // changes m_mayHaveOlder or m_olderFailed has to rebuild the tops, as loadOlder and
    // mousePressEvent do.
    return m_state && !m_config.inThread && !m_rows.empty() && !m_mayHaveOlder && !m_olderFailed;
}

QRectF MessageList::historyStartRect() const
{
    // In viewport coordinates. historyStartHeight includes the gap before the first row, which is
    // taken off here so the rect covers just the text.
    return QRectF(m::rowInset, m::listInset - scrollY(), viewport()->width() - 2 * m::rowInset,
                  historyStartHeight() - m::introGap);
}

void MessageList::paintHistoryStart(QPainter& painter) const
{
    const Conversation* it = listedConversation();
    if (!it)
        return;
    const OstrelTheme& theme = *m_context.theme;
    const QRectF r = historyStartRect();
    const QRectF title(r.left(), r.top(), r.width(), m::introTitleHeight);
    painter.setFont(TextStyle::titleSmall.font());
    painter.setPen(theme.text);
    const QString heading = historyStartTitle(*it, m_state->sidebarLabel(*it));
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(painter.font()).elidedText(heading, Qt::ElideRight, r.width()));
    if (it->isDM() || it->purpose().isEmpty())
        return;
    painter.setFont(TextStyle::label.font());
    painter.setPen(theme.textMuted);
    const QRectF purpose(r.left(), title.bottom(), r.width(), m::introPurposeHeight);
    painter.drawText(purpose, Qt::AlignLeft | Qt::AlignTop,
                     QFontMetricsF(painter.font()).elidedText(it->purpose(), Qt::ElideRight, r.width()));
}

// Fills m_tops with running sums: with an inset of 20 and rows of 30 and 50 high it holds 20, 50,
// 100. The last entry is the bottom of the last row, so there is one entry more than there are
// rows.
void MessageList::rebuildTops(qsizetype from)
{
    const size_t n = m_rows.size();
    // The tops above `from` still hold when the rows above it are the same as before.
    const qsizetype known = std::min<qsizetype>(qsizetype(n), m_tops.size() - 1);
    from = known <= 0 ? 0 : std::clamp<qsizetype>(from, 0, known);
    // Resizing keeps the entries in front, so the top of row `from` can still be read below. When
    // rows were cut from the end, that entry becomes the new bottom: going from 10 rows to 8, the
    // old top of row 8 closes the list.
    m_tops.resize(qsizetype(n + 1));
    qreal y = from == 0 ? topInset() : m_tops.at(from);
    for (size_t i = size_t(from); i < n; ++i) {
        m_tops[qsizetype(i)] = y;
        y += m_rows[i]->height();
    }
    m_tops[qsizetype(n)] = y;
}

qreal MessageList::contentHeight() const
{
    return (m_tops.isEmpty() ? topInset() : m_tops.last()) + m::listInset;
}

void MessageList::updateScrollRange()
{
    const int max = std::max(0, int(std::ceil(contentHeight())) - viewport()->height());
    QScrollBar* bar = verticalScrollBar();
    // Changing the range may move the value, and the signal would come back through
    // scrollContentsBy while tops and heights are still being worked out.
    const QSignalBlocker block(bar);
    bar->setPageStep(viewport()->height());
    bar->setRange(0, max);
}

int MessageList::freeSpaceAbove() const
{
    // Rows shorter than the viewport sit at its bottom, above the composer, as the newest always do.
    return std::max(0, viewport()->height() - int(std::ceil(contentHeight())));
}

int MessageList::scrollY() const
{
    // The content y at the viewport's top edge. Negative when the rows do not fill the view: 200
    // of content in a view of 600 gives 0 - 400, so a row with its top at 20 is drawn at 420.
    return verticalScrollBar()->value() - freeSpaceAbove();
}

bool MessageList::isAtEnd() const
{
    // Exact, unlike m_atBottom, which onScroll sets with a tolerance. True as well when everything
    // fits and both values are 0.
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

// Clamps to the bar's range, so updateScrollRange has to run first when heights changed. No signal
// is sent: callers have to see to onScroll themselves where it matters.
void MessageList::setScrollY(qreal y)
{
    QScrollBar* bar = verticalScrollBar();
    const QSignalBlocker block(bar);
    bar->setValue(int(std::round(std::clamp<qreal>(y, 0, bar->maximum()))));
}

qsizetype MessageList::indexOf(const QString& ts) const
{
    // A binary search for the usual case of rows in ts order. A ts that is not found costs a walk
    // over all rows before -1 comes back.
    const auto it =
        std::lower_bound(m_rows.begin(), m_rows.end(), ts,
                         [](const std::unique_ptr<MessageRow>& r, const QString& t) { return r->ts() < t; });
    if (it != m_rows.end() && (*it)->ts() == ts)
        return qsizetype(it - m_rows.begin());
    // Not in ts order (a server that sorts otherwise): look through.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i]->ts() == ts)
            return qsizetype(i);
    }
    return -1;
}

// Needs m_tops in step with m_rows. The closing entry is left out of the search and the result is
// clamped, so a y outside the rows gives the nearest one: with tops 20, 50, 100, y = 60 gives row
// 1, y = 5 row 0 and y = 500 row 1.
qsizetype MessageList::indexAtY(qreal y) const
{
    if (m_rows.empty())
        return -1;
    // The last row whose top is at or above y.
    const auto it = std::upper_bound(m_tops.cbegin(), m_tops.cend() - 1, y);
    return std::clamp<qsizetype>(qsizetype(it - m_tops.cbegin()) - 1, 0, qsizetype(m_rows.size()) - 1);
}

MessageRow* MessageList::rowAtY(qreal contentY, qsizetype* index) const
{
    const qsizetype i = indexAtY(contentY);
    // Stricter than indexAtY: a y above the first row or below the last hits nothing. `index` is
    // then left as it was, which is why callers start it at -1.
    if (i < 0 || contentY < m_tops.at(i) || contentY >= m_tops.at(i + 1))
        return nullptr;
    if (index)
        *index = i;
    return m_rows[size_t(i)].get();
}

MessageList::Anchor MessageList::captureAnchor() const
{
    const qsizetype i = indexAtY(scrollY());
    if (i < 0)
        return {};
    // The row at the top of the view and how far the view reaches into it: scrolled to 120 with
    // the row's top at 100, the offset is 20. If that top later moves to 260, restoreAnchor
    // scrolls to 280 and the same text stays in place.
    return {m_rows[size_t(i)]->ts(), scrollY() - m_tops.at(i)};
}

void MessageList::restoreAnchor(const Anchor& anchor)
{
    if (anchor.ts.isEmpty())
        return;
    qsizetype i = indexOf(anchor.ts);
    qreal offset = anchor.offset;
    if (i < 0) {
        // The row went away: the next one down takes its place.
        const auto it = std::lower_bound(
            m_rows.begin(), m_rows.end(), anchor.ts,
            [](const std::unique_ptr<MessageRow>& r, const QString& t) { return r->ts() < t; });
        // Nothing is left at or below the anchor, so the scroll position stays as it is.
        if (it == m_rows.end())
            return;
        i = qsizetype(it - m_rows.begin());
        offset = 0;
    }
    setScrollY(m_tops.at(i) + offset);
}

// Lays out the rows near the view and puts the view back where it belongs. Returns whether a
// measured row changed its height. It may be called at any time: nested calls and a viewport
// without width return false at once.
bool MessageList::settle()
{
    if (m_settling || viewport()->width() <= 0)
        return false;
    m_settling = true;
    const int scrolledFrom = verticalScrollBar()->value();
    const qreal width = viewport()->width();
    if (width != m_width) {
        m_width = width;
        // Line breaks depend on the width, so a new generation marks the layouts made for the old
        // one as stale.
        m_context.generation = ++m_generations;
    }
    if (!m_editingTs.isEmpty()) {
        if (const qsizetype e = indexOf(m_editingTs); e >= 0) {
            // The edit box's width is worked out from the metrics, so it does not depend on the
            // edited row having been laid out at the new width.
            const qreal contentWidth = width - 2 * m::rowInset - m::authorColumn - m::authorGap;
            m_rows[size_t(e)]->setEditHeight(m_editBox->heightFor(int(contentWidth)));
        }
    }

    if (m_openPending && viewport()->height() > 0 && m_shown) {
        // applyOpenPosition scrolls through settle itself, and with the guard up those nested
        // calls would do nothing. They do not recurse further, because m_openPending is cleared
        // before they start.
        m_settling = false;
        applyOpenPosition();
        m_settling = true;
    }
    const bool atEnd = isAtEnd();
    // The end is followed when a snap was asked for, or when the bar stands exactly at its maximum
    // and the reader was at the bottom. A reader who is a few pixels above the end is not pulled
    // down.
    const bool stickToBottom = m_snapPending || (atEnd && m_atBottom && !m_openPending);
    const Anchor anchor = captureAnchor();
    const qsizetype anchorIndex = anchor.ts.isEmpty() ? -1 : indexOf(anchor.ts);
    bool changed = false;
    qsizetype firstChanged = qsizetype(m_rows.size());
    // Replaces an estimated or stale height by the measured one. The lowest changed index is kept,
    // because the tops have to be rebuilt from there.
    const auto measure = [&](qsizetype i) {
        MessageRow& row = *m_rows[size_t(i)];
        if (row.isMeasured(m_context))
            return;
        const qreal before = row.height();
        row.layout(m_context, width);
        ++m_layoutsSinceEviction;
        if (row.height() != before) {
            changed = true;
            firstChanged = std::min(firstChanged, i);
        }
    };

    if (!m_rows.empty()) {
        const qreal viewHeight = viewport()->height();
        if (stickToBottom) {
            // Lay out upward from the last row until the screen and the margin are full.
            qreal filled = 0;
            for (qsizetype i = qsizetype(m_rows.size()) - 1; i >= 0 && filled < viewHeight + m::laidOutMargin;
                 --i) {
                measure(i);
                filled += m_rows[size_t(i)]->height();
            }
        } else {
            // Without an anchor the index is -1 and the offset 0, so measuring starts at the first
            // row.
            const qsizetype start = std::max<qsizetype>(0, anchorIndex);
            // Downward from the anchor row: the screen below its top plus the margin.
            qreal filled = -anchor.offset;
            for (qsizetype i = start; i < qsizetype(m_rows.size()) && filled < viewHeight + m::laidOutMargin;
                 ++i) {
                measure(i);
                filled += m_rows[size_t(i)]->height();
            }
            // Upward: the margin above.
            qreal above = anchor.offset;
            for (qsizetype i = start - 1; i >= 0 && above < m::laidOutMargin; --i) {
                measure(i);
                above += m_rows[size_t(i)]->height();
            }
        }
    }
    if (changed)
        rebuildTops(firstChanged);
    // The range first: the end to snap to is the one of the current heights and viewport.
    updateScrollRange();
    if (stickToBottom) {
        setScrollY(verticalScrollBar()->maximum());
        m_snapPending = false;
    } else if (changed && anchorIndex >= 0) {
        // Rows above the anchor may have grown or shrunk, so the view goes back to the same place
        // within the anchor row instead of keeping the old scroll value.
        setScrollY(m_tops.at(anchorIndex) + anchor.offset);
    }
    evictLayouts();
    m_settling = false;
    // setScrollY blocks the bar's signals, so the bottom state, the pill and the wish for older
    // messages are brought up to date by hand.
    onScroll();
    placeOverlays();
    // The rows moved beneath a resting pointer, and no mouse event will tell which row is under it
    // now.
    if (verticalScrollBar()->value() != scrolledFrom)
        followPointer();
    return changed;
}

// Limits how many layouts stay in memory; the rows themselves remain. It measures distances with
// m_tops and the scroll position, so settle calls it after both are final.
void MessageList::evictLayouts()
{
    // Counting the laid-out rows walks them all: only after a good number of new layouts.
    if (m_layoutsSinceEviction < 64)
        return;
    m_layoutsSinceEviction = 0;
    qsizetype laidOut = 0;
    for (const auto& row : m_rows)
        laidOut += row->isLaidOut();
    if (laidOut <= m::keptLayouts)
        return;
    // Release the rows farthest from the viewport first.
    const qreal centre = scrollY() + viewport()->height() / 2.0;
    std::vector<std::pair<qreal, qsizetype>> far;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        // The row being edited keeps its layout wherever it is, because placeOverlays reads the
        // edit box's place from it.
        if (m_rows[i]->isLaidOut() && m_rows[i]->ts() != m_editingTs)
            far.emplace_back(std::abs(m_tops.at(qsizetype(i)) - centre), qsizetype(i));
    }
    std::sort(far.begin(), far.end(), std::greater<>());
    for (size_t k = 0; k < far.size() && laidOut > m::keptLayouts; ++k, --laidOut)
        m_rows[size_t(far[k].second)]->release();
}

// ---- Scrolling ----

void MessageList::applyOpenPosition()
{
    // Before the first show, or without height, there is no view to position; m_openPending stays
    // set and a later settle tries again.
    if (!m_shown || viewport()->height() <= 0)
        return;
    // Cleared first: the scrolling below goes through settle, which would otherwise come straight
    // back here.
    m_openPending = false;
    if (!m_config.openAtTs || m_config.openAtNewest) {
        snapToBottom();
        m_appliedOpenTs = m_config.openAtTs;
        return;
    }
    // A position already applied is not applied again, so the reader is not thrown back to it. A
    // ts without a row leaves m_appliedOpenTs unchanged.
    if (m_config.openAtTs != m_appliedOpenTs && scrollToRow(*m_config.openAtTs))
        m_appliedOpenTs = m_config.openAtTs;
}

// Brings the row to the top of the view, or as near as the end of the content allows, since
// setScrollY clamps. Returns false and moves nothing when no row has this ts.
bool MessageList::scrollToRow(const QString& ts)
{
    const qsizetype i = indexOf(ts);
    if (i < 0)
        return false;
    // Both are dropped so that settle holds the target row as its anchor instead of following the
    // end.
    m_snapPending = false;
    m_atBottom = false;
    // Measure the rows from the target down first, so its top lands where it will stay.
    qreal filled = 0;
    for (qsizetype k = i; k < qsizetype(m_rows.size()) && filled < viewport()->height() + m::laidOutMargin;
         ++k) {
        m_rows[size_t(k)]->layout(m_context, m_width > 0 ? m_width : viewport()->width());
        filled += m_rows[size_t(k)]->height();
    }
    rebuildTops();
    updateScrollRange();
    setScrollY(m_tops.at(i));
    settle();
    // settle may have returned early, at zero width or inside another settle, so the bottom state
    // and the pill are updated here in any case.
    onScroll();
    viewport()->update();
    return true;
}

void MessageList::snapToBottom()
{
    // Ignored before the list was first shown; the opening position is applied by settle after
    // showEvent.
    if (!isVisible() && !m_shown)
        return;
    m_snapPending = true;
    settle();
    viewport()->update();
}

// Glides to the end in steps that pass through scrollContentsBy, so rows are laid out on the way.
// The end value comes from the heights known at the start and may be off by the finish, which is
// why snapToBottom follows.
void MessageList::jumpToLatest()
{
    if (!m_jump) {
        m_jump = new QVariantAnimation(this);
        m_jump->setDuration(m::jumpAnimationMs);
        m_jump->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_jump, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { verticalScrollBar()->setValue(v.toInt()); });
        connect(m_jump, &QVariantAnimation::finished, this, &MessageList::snapToBottom);
    }
    // A second click during the glide starts over from the current position with the current
    // maximum.
    m_jump->stop();
    m_jump->setStartValue(verticalScrollBar()->value());
    m_jump->setEndValue(verticalScrollBar()->maximum());
    m_jump->start();
}

// Derives the bottom state from the bar and passes it on. The signal is sent on a change only;
// reaching the bottom also clears the count of new messages. A viewport without height counts as
// being at the bottom.
void MessageList::onScroll()
{
    const bool atBottom =
        viewport()->height() <= 0 ||
        verticalScrollBar()->value() >= verticalScrollBar()->maximum() - m::atBottomTolerance;
    if (atBottom != m_atBottom) {
        m_atBottom = atBottom;
        if (atBottom)
            m_newCount = 0;
        emit bottomStateChanged();
    }
    m_pill->setCount(m_newCount);
    m_pill->setVisible(!m_atBottom && !m_rows.empty());
    maybeLoadOlder();
}

void MessageList::scrollContentsBy(int, int)
{
    // The bar was moved from inside settle, which finishes the work itself.
    if (m_settling)
        return;
    // The reader moved: where they are now decides whether the view follows the end.
    onScroll();
    settle();
    // While a drag is held and the wheel turns, the pointer stays but the text beneath it moves,
    // so the selection's end is read again.
    if (m_selecting && m_dragged)
        m_selectionFocus = textPointAt(viewport()->mapFromGlobal(QCursor::pos()));
    followPointer();
    viewport()->update();
}

void MessageList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Taken with the tops of the old width; settle measures for the new one and would move them.
    const Anchor anchor = captureAnchor();
    const bool atBottom = m_atBottom;
    // At the end of the range of the old height: the end of the new one, whichever way it moved.
    if (atBottom && !m_openPending && isAtEnd())
        m_snapPending = true;
    settle();
    if (!atBottom && !m_openPending)
        restoreAnchor(anchor);
    updateScrollRange();
    placeOverlays();
}

void MessageList::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    // Set before settle, which applies the opening position only once the list has been shown.
    m_shown = true;
    settle();
}

// ---- Painting ----

void MessageList::scrollPage(int direction)
{
    // Negative goes up, anything else down. The step is the viewport's height, set as the bar's
    // page step in updateScrollRange.
    verticalScrollBar()->triggerAction(direction < 0 ? QAbstractSlider::SliderPageStepSub
                                                     : QAbstractSlider::SliderPageStepAdd);
}

void MessageList::flashRow(const QString& ts)
{
    if (!m_flashTimer) {
        m_flashTimer = new QTimer(this);
        m_flashTimer->setSingleShot(true);
        m_flashTimer->setInterval(m::openedFlashMs);
        connect(m_flashTimer, &QTimer::timeout, this, [this] {
            m_flashedTs.clear();
            viewport()->update();
        });
    }
    // Flashing another row while one is lit moves the highlight and restarts the timer; the row
    // that was lit goes back to normal with this repaint.
    m_flashedTs = ts;
    m_flashTimer->start();
    viewport()->update();
}

RowPaintState MessageList::paintStateFor(const MessageRow& row, qsizetype index) const
{
    RowPaintState s;
    s.downloads = &DownloadsInProgress::instance().all();
    s.hovered = row.ts() == m_hoveredTs && m_editingTs != row.ts();
    s.flashed = !m_flashedTs.isEmpty() && row.ts() == m_flashedTs;
    // m_hoveredKey and m_pressedKey name an element without its row, so they are given to the
    // hovered row alone; otherwise the same element would light up in other rows.
    if (s.hovered) {
        s.hoveredKey = m_hoveredKey;
        s.pressedKey = m_pressedKey;
    }
    // The first and last rows of the selection use its exact ends and those between are selected
    // whole: for rows 2 to 4, row 3 runs from the default position to end().
    const SelectionSpan span = selectionSpan();
    if (span.first >= 0 && index >= span.first && index <= span.last) {
        s.hasSelection = true;
        s.selectionFrom = index == span.first ? span.from : ContentTextPosition();
        s.selectionTo = index == span.last ? span.to : ContentTextPosition::end();
    }
    return s;
}

QRectF MessageList::failureRect() const
{
    return QRectF(m::rowInset, m::listInset - scrollY(), viewport()->width() - 2 * m::rowInset,
                  m::failureRowHeight);
}

void MessageList::paintEvent(QPaintEvent* event)
{
    // settle may have moved rows outside the exposed area as well, so this paint alone could leave
    // the screen out of step.
    if (settle())
        viewport()->update(); // heights were fixed: paint once more with the final positions
    QPainter painter(viewport());
    const OstrelTheme& theme = *m_context.theme;
    painter.fillRect(event->rect(), theme.surface);
    if (showsHistoryStart())
        paintHistoryStart(painter);
    if (m_olderFailed) {
        painter.setFont(TextStyle::caption.font());
        painter.setPen(theme.textMuted);
        painter.drawText(failureRect(), Qt::AlignCenter,
                         QStringLiteral("Couldn't load earlier messages. Retry"));
    }
    if (m_rows.empty())
        return;
    const qreal y0 = scrollY();
    const QRectF exposed = QRectF(event->rect());
    // indexAtY clamps to the nearest row, so an exposed strip above or below the rows still gives
    // valid indexes.
    const qsizetype first = indexAtY(y0 + exposed.top());
    const qsizetype last = indexAtY(y0 + exposed.bottom());
    for (qsizetype i = first; i <= last && i < qsizetype(m_rows.size()); ++i) {
        MessageRow& row = *m_rows[size_t(i)];
        if (!row.isLaidOut())
            row.layout(m_context, m_width);
        row.paint(painter, QPointF(0, m_tops.at(i) - y0), m_context, paintStateFor(row, i), exposed);
    }
}

// ---- Overlays ----

void MessageList::placeOverlays()
{
    // The pill is a child of the list, so it is placed with the viewport's geometry inside it. The
    // edit box and hover bar are children of the viewport and use its own coordinates.
    const QRect area = viewport()->geometry();
    m_pill->resize(m_pill->sizeHint());
    m_pill->move(area.left() + (area.width() - m_pill->width()) / 2,
                 area.bottom() - m::pillBottom - m_pill->height() + 8);
    m_pill->raise();

    if (!m_editingTs.isEmpty()) {
        const qsizetype i = indexOf(m_editingTs);
        if (i >= 0 && m_rows[size_t(i)]->isLaidOut()) {
            const QRectF r = m_rows[size_t(i)]->editRect().translated(0, m_tops.at(i) - scrollY());
            m_editBox->setGeometry(r.toAlignedRect());
            m_editBox->show();
        }
    }

    const qsizetype h = m_hoveredTs.isEmpty() ? -1 : indexOf(m_hoveredTs);
    // The bar is hidden with no hovered row, over the row being edited, and while the row has no
    // layout to give its body's position.
    if (h < 0 || m_hoveredTs == m_editingTs || !m_rows[size_t(h)]->isLaidOut()) {
        m_hoverBar->hide();
        return;
    }
    const MessageRow& row = *m_rows[size_t(h)];
    const qreal bodyTop = m_tops.at(h) + row.bodyRect().top() - scrollY();
    const int x = viewport()->width() - m::rowInset - m_hoverBar->width();
    // The bar straddles the top edge of the row's body but stays inside the view: with the body at
    // 10 and a bar 32 high, 10 - 16 gives -6, so it sits at 0.
    const int y = std::max(0, int(bodyTop) - m_hoverBar->height() / 2);
    m_hoverBar->move(x, y);
    m_hoverBar->show();
    m_hoverBar->raise();
}

void MessageList::setHovered(const QString& ts)
{
    // Called on every mouse move, so an unchanged row has to cost nothing. It also keeps
    // m_hoveredKey, which is cleared only when the row changes.
    if (ts == m_hoveredTs)
        return;
    m_hoveredTs = ts;
    m_hoveredKey.clear();
    refreshHoverBar();
    placeOverlays();
    viewport()->update();
}

void MessageList::refreshHoverBar()
{
    if (m_hoveredTs.isEmpty() || !m_state)
        return;
    const MessageRow* r = row(m_hoveredTs);
    if (!r)
        return;
    QStringList mine;
    for (const Reaction& reaction : r->message().reactions()) {
        if (reaction.reacted())
            mine.append(reaction.name());
    }
    // An unknown own id must not match a message whose user is empty too, which would offer the
    // actions for one's own messages.
    const bool isMine = !m_state->myId().isEmpty() && r->message().user() == m_state->myId();
    m_hoverBar->setRow(m_hoveredTs, oneClickReactions(m_state->frequentEmoji()), mine, isMine,
                       m_config.inThread, r->message().editedAt().has_value());
}

void MessageList::hoverUnderCursor()
{
    // Whatever covered the list (the reaction picker's layer) is gone: the row under the pointer, if
    // the pointer is over this list at all, is the hovered one.
    QWidget* under = QApplication::widgetAt(QCursor::pos());
    const bool over = under && (under == viewport() || viewport()->isAncestorOf(under));
    setHovered(over ? rowAt(viewport()->mapFromGlobal(QCursor::pos())) : QString());
}

void MessageList::followPointer()
{
    // m_pointerAt is the last place the pointer was seen over the viewport and is reset on
    // leaving. The hover also stays put while a button is held or a popup is open.
    if (!m_pointerAt || QApplication::mouseButtons() != Qt::NoButton || QApplication::activePopupWidget())
        return;
    // Something over the list under the pointer (the hover bar, the reaction picker's layer) keeps
    // the hover as it is.
    QWidget* under = QApplication::widgetAt(QCursor::pos());
    if (under && under != viewport() && (window()->isAncestorOf(under) || under == window()))
        return;
    setHovered(rowAt(*m_pointerAt));
}

// ---- Look-ups ----

const MessageRow* MessageList::row(const QString& ts) const
{
    // Null when the message is not listed. Rows are held by unique_ptr, so the pointer survives
    // arrivals and goes bad once its message leaves the list.
    const qsizetype i = indexOf(ts);
    return i < 0 ? nullptr : m_rows[size_t(i)].get();
}

qsizetype MessageList::laidOutRows() const
{
    return std::count_if(m_rows.begin(), m_rows.end(), [](const auto& r) { return r->isLaidOut(); });
}

QString MessageList::topRowTs() const
{
    const qsizetype i = indexAtY(scrollY());
    return i < 0 ? QString() : m_rows[size_t(i)]->ts();
}

// Finds an element's place in viewport coordinates; a null rect means it is not shown or its row
// has no layout. The rows are not laid out for the question.
QRect MessageList::elementRect(const QString& key) const
{
    const qreal y0 = scrollY();
    if (key == keys::olderRetry || key == keys::olderFailed)
        return m_olderFailed ? failureRect().toAlignedRect() : QRect();
    if (key == keys::historyStart)
        return showsHistoryStart() ? historyStartRect().toAlignedRect() : QRect();
    const qsizetype slash = key.indexOf(u'/');
    if (key.startsWith(QStringLiteral("msg-"))) {
        // "msg-12.5/reply" has its slash at 8, so the ts is the 4 characters from 4, "12.5", and
        // the inner key is "reply". Without a slash the key means the whole row.
        const QString ts = key.mid(4, slash < 0 ? -1 : slash - 4);
        const qsizetype i = indexOf(ts);
        if (i < 0 || !m_rows[size_t(i)]->isLaidOut())
            return {};
        const QString inner = slash < 0 ? keys::messageRow(ts) : key.mid(slash + 1);
        const QRectF r = m_rows[size_t(i)]->elementRect(inner);
        return r.isNull() ? QRect() : r.translated(0, m_tops.at(i) - y0).toAlignedRect();
    }
    // The first laid-out row holding the key, from the top of the viewport down, then above it.
    const qsizetype top = std::max<qsizetype>(0, indexAtY(y0));
    for (qsizetype k = 0; k < qsizetype(m_rows.size()); ++k) {
        // Wraps around: with 5 rows and row 2 at the top the order is 2, 3, 4, 0, 1. On an empty
        // list the loop does not run, so there is no division by zero.
        const qsizetype i = (top + k) % qsizetype(m_rows.size());
        const MessageRow& row = *m_rows[size_t(i)];
        if (!row.isLaidOut())
            continue;
        const QRectF r = row.elementRect(key);
        if (!r.isNull())
            return r.translated(0, m_tops.at(i) - y0).toAlignedRect();
    }
    return {};
}

QString MessageList::rowAt(const QPoint& point) const
{
    const MessageRow* r = rowAtY(scrollY() + point.y());
    return r ? r->ts() : QString();
}

QString MessageList::elementAt(const QPoint& point) const
{
    qsizetype i = -1;
    const MessageRow* r = rowAtY(scrollY() + point.y(), &i);
    if (!r)
        return {};
    // Clickable areas are tested in the row's own coordinates, hence the row's top is subtracted
    // from the content y. The event handlers below do the same.
    const RowElement* e = r->clickableAt(QPointF(point.x(), scrollY() + point.y() - m_tops.at(i)));
    return e ? keys::messageRow(r->ts()) + u'/' + e->key : keys::messageRow(r->ts());
}

// ---- Pointer and keys ----

bool MessageList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave) {
        m_pointerAt.reset();
        // Moving onto the hover bar keeps the row hovered.
        const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
        if (!m_hoverBar->isVisible() || !m_hoverBar->geometry().contains(at))
            setHovered({});
    } else if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        qsizetype i = -1;
        const MessageRow* r = rowAtY(scrollY() + help->pos().y(), &i);
        // Off the rows i stays -1 and must not be used as an index; r is null then and the point
        // goes unused.
        const QPointF local(help->pos().x(), scrollY() + help->pos().y() - (i >= 0 ? m_tops.at(i) : 0));
        QString tip;
        if (r) {
            for (const RowElement& e : r->elements()) {
                // No break: where elements with tips overlap, the last one in the list wins.
                if (!e.toolTip.isEmpty() && e.rect.contains(local))
                    tip = e.toolTip;
            }
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), plainToolTip(tip), viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void MessageList::wheelEvent(QWheelEvent* event)
{
    // A sideways wheel (or Shift and the wheel) over a code block scrolls the block's long lines.
    QPoint delta = event->angleDelta();
    if (delta.x() == 0 && (event->modifiers() & Qt::ShiftModifier))
        delta = QPoint(delta.y(), 0);
    // One notch of 120 scrolls a block by 60. If no block takes the movement, the event goes on to
    // the base class as it came.
    if (delta.x() != 0) {
        const QPointF at = event->position();
        qsizetype i = -1;
        if (MessageRow* r = rowAtY(scrollY() + at.y(), &i);
            r && r->scrollContentAt(QPointF(at.x(), scrollY() + at.y() - m_tops.at(i)), -delta.x() / 2.0)) {
            viewport()->update();
            return event->accept();
        }
    }
    QAbstractScrollArea::wheelEvent(event);
}

void MessageList::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    m_pointerAt = at;
    const QString ts = rowAt(at);
    setHovered(ts);
    qsizetype i = -1;
    const MessageRow* r = rowAtY(scrollY() + at.y(), &i);
    const RowElement* e = r ? r->clickableAt(QPointF(at.x(), scrollY() + at.y() - m_tops.at(i))) : nullptr;
    const QString key = e ? e->key : QString();
    if (key != m_hoveredKey) {
        m_hoveredKey = key;
        viewport()->update();
    }
    viewport()->setCursor(e ? Qt::PointingHandCursor : Qt::IBeamCursor);
    // Only a press that started a selection can extend it; after a double click or a whole-message
    // selection m_selecting is false.
    if (!m_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    // Small movements still count as a click. Once the distance was exceeded m_dragged stays set,
    // so the selection can shrink back to a few characters.
    if (!m_dragged && (at - m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // A drag selects; it is no longer a click on what it started over.
    m_dragged = true;
    m_pressedKey.clear();
    m_selectionFocus = textPointAt(at);
    viewport()->update();
}

void MessageList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    if (m_olderFailed && failureRect().contains(at)) {
        // Clearing the flag removes the failure row and its height, so tops and range follow
        // before loading again. It also has to be cleared for wantsOlder to allow further pages.
        m_olderFailed = false;
        rebuildTops();
        updateScrollRange();
        loadOlder();
        viewport()->update();
        return;
    }
    qsizetype i = -1;
    const MessageRow* r = rowAtY(scrollY() + at.y(), &i);
    const RowElement* e = r ? r->clickableAt(QPointF(at.x(), scrollY() + at.y() - m_tops.at(i))) : nullptr;
    m_pressedKey = e ? e->key : QString();
    m_dragged = false;
    m_pressAt = at;
    // A third press soon after a double click, where it was: the whole message.
    const bool third = m_sinceDoubleClick.isValid() &&
                       m_sinceDoubleClick.elapsed() < QApplication::doubleClickInterval() &&
                       (at - m_doubleClickAt).manhattanLength() < QApplication::startDragDistance();
    // Whether or not it was a third press, the wait is over: a fourth press starts an ordinary
    // selection.
    m_sinceDoubleClick.invalidate();
    if (const QString ts = rowAt(at); third && !ts.isEmpty()) {
        m_selectionAnchor = {ts, {}};
        m_selectionFocus = {ts, ContentTextPosition::end()};
        m_selecting = false;
        m_pressedKey.clear();
        viewport()->update();
        return;
    }
    // Starts a selection at the character under the pointer (shift extends the one there is).
    const TextPoint point = textPointAt(at);
    if (!(event->modifiers() & Qt::ShiftModifier) || m_selectionAnchor.ts.isEmpty())
        m_selectionAnchor = point;
    m_selectionFocus = point;
    // Off the rows textPointAt still gives the nearest end of the text; the ts is empty only when
    // there is nothing to select from.
    m_selecting = !point.ts.isEmpty();
    viewport()->update();
}

void MessageList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    m_selecting = false;
    // Taken and cleared together, so a press serves one release. After a drag it is already empty,
    // and the release activates nothing.
    const QString pressed = std::exchange(m_pressedKey, QString());
    const QPoint at = event->position().toPoint();
    qsizetype i = -1;
    const MessageRow* r = rowAtY(scrollY() + at.y(), &i);
    const RowElement* e = r ? r->clickableAt(QPointF(at.x(), scrollY() + at.y() - m_tops.at(i))) : nullptr;
    viewport()->update();
    if (e && e->key == pressed) {
        // A click is not a selection.
        clearSelection();
        activate(*r, *e);
    }
}

void MessageList::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseDoubleClickEvent(event);
    // A double click selects the word under the pointer.
    const QPoint at = event->position().toPoint();
    // Starts the time in which mousePressEvent takes another press at this spot as a triple click.
    m_sinceDoubleClick.start();
    m_doubleClickAt = at;
    m_selecting = false;
    const TextPoint point = textPointAt(at, true);
    const MessageRow* r = point.ts.isEmpty() ? nullptr : row(point.ts);
    if (!r || !r->content())
        return;
    const auto [from, to] = r->content()->wordAt(point.position);
    m_selectionAnchor = {point.ts, from};
    m_selectionFocus = {point.ts, to};
    viewport()->update();
}

void MessageList::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return event->accept();
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return event->accept();
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void MessageList::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    copy->setEnabled(!selectedText().isEmpty());
    QAction* all = menu.addAction(QStringLiteral("Select all"));
    QAction* chosen = menu.exec(event->globalPos());
    // exec returns null when the menu is dismissed, which matches neither action.
    if (chosen == copy)
        copySelection();
    else if (chosen == all)
        selectAll();
}

void MessageList::activate(const MessageRow& row, const RowElement& element)
{
    if (!m_state)
        return;
    AppState* state = m_state;
    const QPointer<MessageList> self(this);
    switch (element.action) {
    case RowAction::openProfile:
        startDetached(this, state->openProfile(element.target));
        break;
    case RowAction::toggleReaction:
        startDetached(this, state->toggleReaction(row.message(), element.target));
        break;
    case RowAction::openThread:
        startDetached(this, state->openThread(element.target));
        break;
    case RowAction::content: {
        const MessageContentLayout* content = row.content();
        const ContentElement* ce = nullptr;
        // For this action element.target is the key of a content element. The content is searched
        // again, and a key that is gone or no longer clickable does nothing.
        if (content) {
            for (const ContentElement& c : content->elements()) {
                if (c.key == element.target && c.isClickable())
                    ce = &c;
            }
        }
        if (!ce)
            break;
        if (ce->action == ContentAction::openLink)
            openExternalUrl(QUrl(ce->target, QUrl::StrictMode));
        else if (ce->action == ContentAction::openProfile)
            startDetached(this, state->openProfile(ce->target));
        else if (ce->action == ContentAction::openConversation)
            startDetached(this, state->select(ce->target));
        else if (ce->action == ContentAction::download || ce->action == ContentAction::openTranscript ||
                 ce->action == ContentAction::openImage)
            openFile(row, *ce);
        else if (ce->action == ContentAction::showMore) {
            // `row` is const here, so the row to change is fetched from m_rows. Showing more
            // changes its height, and settle then moves the rows below.
            if (const qsizetype i = indexOf(row.ts()); i >= 0)
                m_rows[size_t(i)]->showMore();
            settle();
            viewport()->update();
        }
        break;
    }
    case RowAction::none:
        break;
    }
}

void MessageList::openFile(const MessageRow& row, const ContentElement& element)
{
    if (!m_state)
        return;
    // The row has just the file's id; the file itself is looked up among those the store holds for
    // this message. Nothing happens when it is not there.
    for (const KavroFile& file : m_state->filesFor(m_conversationId, row.ts())) {
        if (file.id() != element.target)
            continue;
        if (element.action == ContentAction::download)
            FileDownload::start(this, m_state->api(), file);
        else if (element.action == ContentAction::openImage)
            ImageViewer::openFor(m_state->api(), file, this);
        else
            TranscriptDialog::openFor(m_state->api(), file, this);
        return;
    }
}

// ---- Selection ----

void MessageList::selectAll()
{
    if (m_rows.empty())
        return;
    m_selectionAnchor = {m_rows.front()->ts(), {}};
    m_selectionFocus = {m_rows.back()->ts(), ContentTextPosition::end()};
    viewport()->update();
}

void MessageList::clearSelection()
{
    m_selectionAnchor = {};
    m_selectionFocus = {};
    viewport()->update();
}

MessageList::TextPoint MessageList::textPointAt(QPoint point, bool onCharacter) const
{
    // Tops and rows may differ in number while rows are being replaced; without this check the
    // look-ups below could read past the end.
    if (m_rows.empty() || m_tops.size() != qsizetype(m_rows.size()) + 1)
        return {};
    // A drag beyond the viewport is held at its edge, so the selection reaches as far as what is
    // visible.
    const qreal y = scrollY() + std::clamp(point.y(), 0, std::max(0, viewport()->height() - 1));
    if (y < m_tops.first())
        return {m_rows.front()->ts(), {}};
    if (y >= m_tops.last())
        return {m_rows.back()->ts(), ContentTextPosition::end()};
    const qsizetype i = indexAtY(y);
    MessageRow& row = *m_rows[size_t(i)];
    if (!row.isLaidOut())
        row.layout(m_context, m_width);
    return {row.ts(), row.textPositionAt(QPointF(point.x(), y - m_tops.at(i)), onCharacter)};
}

MessageList::SelectionSpan MessageList::selectionSpan() const
{
    // Gives the selection from top to bottom, whichever way it was dragged. It is empty when
    // either end's message has left the list; callers test first < 0.
    if (m_selectionAnchor.ts.isEmpty() || m_selectionFocus.ts.isEmpty())
        return {};
    const qsizetype a = indexOf(m_selectionAnchor.ts);
    const qsizetype b = indexOf(m_selectionFocus.ts);
    if (a < 0 || b < 0)
        return {};
    SelectionSpan span{a, b, m_selectionAnchor.position, m_selectionFocus.position};
    // Rows are compared first and positions only within the same row: an anchor in row 5 and a
    // focus in row 2 become the span 2 to 5 with the positions swapped.
    if (std::pair(b, span.to) < std::pair(a, span.from))
        span = {b, a, span.to, span.from};
    if (span.first == span.last && span.from == span.to)
        return {};
    return span;
}

QString MessageList::selectedText() const
{
    const SelectionSpan span = selectionSpan();
    if (span.first < 0)
        return {};
    QStringList parts;
    for (qsizetype i = span.first; i <= span.last; ++i) {
        const QString text =
            m_rows[size_t(i)]->textBetween(m_context, i == span.first ? span.from : ContentTextPosition(),
                                           i == span.last ? span.to : ContentTextPosition::end());
        // A row without text in the span is left out, so it makes no blank line in the copy.
        if (!text.isEmpty())
            parts.append(text);
    }
    return parts.join(u'\n');
}

void MessageList::copySelection() const
{
    const QString text = selectedText();
    // With nothing selected the clipboard keeps what it holds.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

// ---- Scroll-back ----

bool MessageList::wantsOlder() const
{
    // Older messages are wanted within one viewport height of the top. scrollY is zero or negative
    // when the rows do not fill the view, so pages keep being asked for until they do, the history
    // ends or a load fails.
    return !m_openPending && !m_rows.empty() && m_mayHaveOlder && !m_olderInFlight && !m_olderFailed &&
           scrollY() <= viewport()->height();
}

void MessageList::maybeLoadOlder()
{
    if (!wantsOlder())
        return;
    // Deferred: the page may answer at once and change the rows while they are being settled. By
    // then the rows of the last page may have moved the reader away from the top: ask again.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (wantsOlder())
                loadOlder();
        },
        Qt::QueuedConnection);
}

void MessageList::loadOlder()
{
    if (!m_state || m_rows.empty() || m_olderInFlight)
        return;
    m_olderInFlight = true;
    const QPointer<MessageList> self(this);
    const QString before = m_rows.front()->ts();
    // The lambda captures nothing and gets all it needs as parameters: they are copied into the
    // coroutine's frame, while captures would live in the lambda object, which is gone once
    // loadOlder returns.
    auto run = [](QPointer<MessageList> list, AppState* state, QString id, QString before) -> QCoro::Task<> {
        // The list may be deleted during the wait, so the QPointer is tested before anything of it
        // is touched. The result only says how the page went; rows change in setConfig.
        const AppState::OlderPage page = co_await state->loadOlderMessages(id, before);
        if (!list)
            co_return;
        list->m_olderInFlight = false;
        // A page that brought nothing new ends paging, whatever has_more says.
        if (!page.hasMore || page.added == 0) {
            const Anchor anchor = list->captureAnchor();
            // With paging over, the history's start appears and enlarges topInset. The tops are
            // rebuilt and the anchor restored so the text does not jump down.
            list->m_mayHaveOlder = false;
            list->rebuildTops();
            list->updateScrollRange();
            list->restoreAnchor(anchor);
            list->viewport()->update();
        }
        emit list->olderPageSettled();
        // The reader may still be near the top after a short page; the next one is then asked for
        // without any scrolling.
        list->maybeLoadOlder();
    };
    startDetached(this, run(self, m_state, m_conversationId, before), [self](std::exception_ptr) {
        if (!self)
            return;
        self->m_olderInFlight = false;
        // Stops wantsOlder from asking again in a loop; pressing the failure row clears it. That
        // row takes up height at the top, hence the rebuild around the anchor.
        self->m_olderFailed = true;
        const Anchor anchor = self->captureAnchor();
        self->rebuildTops();
        self->updateScrollRange();
        self->restoreAnchor(anchor);
        self->viewport()->update();
        emit self->olderPageSettled();
    });
}

QList<std::pair<const MessageRow*, QRect>> MessageList::visibleRows() const
{
    QList<std::pair<const MessageRow*, QRect>> out;
    if (m_rows.empty())
        return out;
    const qreal y0 = scrollY();
    const int width = viewport()->width();
    const int height = viewport()->height();
    // Starts at the row under the top edge and stops at the first one below the view. A row ending
    // at or above the edge is left out by the check on its bottom.
    for (qsizetype i = indexAtY(y0); i < qsizetype(m_rows.size()) && m_tops.at(i) - y0 < height; ++i) {
        const QRectF r(0, m_tops.at(i) - y0, width, m_tops.at(i + 1) - m_tops.at(i));
        if (r.bottom() > 0)
            out.append({m_rows[size_t(i)].get(), r.toAlignedRect()});
    }
    return out;
}

AppState* MessageList::state() const
{
    return m_state;
}

} // namespace ostrel
