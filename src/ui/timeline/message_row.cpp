/*
 * Measures, paints and hit-tests one message of the list. layout stacks the pieces from top to
 * bottom and records their rectangles, texts and keyed elements; paint and the lookups by point or
 * key then work from those records, so they need a layout first. Setters that change the look void
 * the measure, and estimate supplies a provisional height until layout runs again. release drops
 * the heavy parts of a row but keeps its height. The store, theme, clock style and generation come
 * in with each RowContext, so the row itself holds no pointer to them.
 */
#include "timeline/message_row.h"

#include "app_state.h"
#include "common/element_keys.h"
#include "common/kavro_avatar.h"
#include "desktop_alerts.h"
#include "emoji_shortcodes.h"
#include "message_clock.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"
#include "timeline_rules.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ostrel {

namespace m = metrics::timeline;

namespace {

// Blank pixels above and below a row's body, dividers not included.
struct Spacing
{
    int top;
    int bottom;
};

// A row that opens a group gets more room above. In the roomy mode a grouped row follows the one
// before at 2 + 2 = 4 pixels, a new group at 2 + 8 = 10.
Spacing spacingFor(bool compact, bool grouped)
{
    if (compact)
        return {grouped ? 1 : 3, 1};
    return {grouped ? 2 : 8, 2};
}

// Used both to measure the author column and to draw the time, so the measured width fits the
// drawn text.
QFont gutterFont(const OstrelTheme& theme)
{
    QFont f = theme.timestamp.font();
    f.setPixelSize(11);
    return f;
}

// The author column: the avatar's width, or in compact rows wide enough for the longest time with
// its AM/PM ("12:59 PM"), so the time is never cut.
qreal authorColumnWidth(const RowContext& context)
{
    if (!context.compact || context.clock24h)
        return m::authorColumn;
    const qreal longest =
        QFontMetricsF(gutterFont(*context.theme)).horizontalAdvance(QStringLiteral("12:59 PM"));
    // Rounded up to a whole pixel and never below the avatar's width, so compact rows on a 12-hour
    // clock can only be wider here.
    return std::max<qreal>(m::authorColumn, std::ceil(longest));
}

// layout measures this text and paint draws it; both have to take it from here, or the summary's
// rectangle would not fit.
QString summaryText(qint64 count)
{
    return count == 1 ? QStringLiteral("1 reply") : QStringLiteral("%1 replies").arg(count);
}

// A question mark stands in when there is no store or the store does not know the user.
QString initialsOf(const AppState* state, const QString& userId)
{
    if (!state)
        return QStringLiteral("?");
    const std::optional<User> user = state->user(userId);
    return user ? user->initials() : QStringLiteral("?");
}

} // namespace

MessageRow::MessageRow(Message message)
    : m_message(std::move(message))
{}

// An equal message keeps the measure, so handing over unchanged messages costs no new layout.
// Otherwise a zero m_measuredFor lets estimate replace the height, and a false m_laidOut stops
// paint from drawing the old pieces. The setters below void the measure in the same way.
void MessageRow::setMessage(const Message& message)
{
    if (message == m_message)
        return;
    m_message = message;
    m_measuredFor = 0;
    m_laidOut = false;
}

// Each call lets one more slice of a long message through; contentSource passes the count on, and
// the row needs a new layout because it grows.
void MessageRow::showMore()
{
    ++m_shownSlices;
    m_measuredFor = 0;
    m_laidOut = false;
}

// Grouping decides the author line, the avatar and the space above, so the height changes with it.
void MessageRow::setGrouped(bool grouped)
{
    if (grouped == m_grouped)
        return;
    m_grouped = grouped;
    m_measuredFor = 0;
    m_laidOut = false;
}

void MessageRow::setDivider(bool divider)
{
    if (divider == m_divider)
        return;
    m_divider = divider;
    m_measuredFor = 0;
    m_laidOut = false;
}

// An empty label means no day divider, and the row then reserves no height for one.
void MessageRow::setDayLabel(const QString& label)
{
    if (label == m_dayLabel)
        return;
    m_dayLabel = label;
    m_measuredFor = 0;
    m_laidOut = false;
}

// A height for the edit box puts it in the content's place; the list passes -1 when editing ends.
// An unchanged height returns early, so repeating it does not force a layout.
void MessageRow::setEditHeight(qreal height)
{
    if (height == m_editHeight)
        return;
    m_editHeight = height;
    m_measuredFor = 0;
    m_laidOut = false;
}

ContentSource MessageRow::contentSource(const RowContext& context) const
{
    ContentSource::Leading leading;
    // A compact row has no author line of its own: the name and status lead the text instead. A
    // grouped row leaves them out, as the row that opened the group carries them.
    if (context.compact && !m_grouped && context.state) {
        leading.userId = m_message.user();
        leading.name = context.state->nameFor(m_message.user());
        const UserStatus status = context.state->statuses().value(m_message.user());
        if (status.isSet()) {
            leading.statusGlyph = emojiGlyph(status.emoji());
            leading.statusText = statusToolTip(status, QDateTime::currentDateTime(), context.clock24h);
        }
    }
    const QList<KavroFile> files =
        context.state ? context.state->filesFor(context.conversationId, m_message.ts()) : QList<KavroFile>();
    ContentSource source = ContentSource::fromMessage(m_message, files, leading);
    source.shownSlices = m_shownSlices;
    return source;
}

// A cheap guess that builds no content layout, meant for rows not yet measured. It leaves
// m_measuredFor at 0, so it does not pass for a measure and a later estimate may replace it.
void MessageRow::estimate(const RowContext& context, qreal width)
{
    if (m_measuredFor != 0)
        return; // a measure from an earlier width or palette is a better guess than any estimate
    const Spacing sp = spacingFor(context.compact, m_grouped);
    // The floor of 80 keeps the divisor below positive even when the list is very narrow or has no
    // width yet.
    const qreal contentWidth = std::max<qreal>(80, width - 2 * m::rowInset - m::authorColumn - m::authorGap);
    const qreal perLine = contentWidth / 7.5; // characters on a line of body text
    const qreal dividers =
        (m_divider ? m::dividerHeight : 0) + (m_dayLabel.isEmpty() ? 0 : m::dayDividerHeight);
    qreal h = sp.top + sp.bottom + dividers;
    if (!context.compact && !m_grouped)
        h += m::authorLineHeight;
    const qsizetype breaks = m_message.text().count(u'\n');
    // At 600 pixels a line holds 80 characters, so a text of 200 with one line break counts as 3 +
    // 1 lines, or 88 pixels.
    h += 22 * (std::ceil(m_message.text().size() / perLine) + breaks);
    if (!m_message.blocks().isEmpty())
        h += 80;
    // Counts a single line of chips; layout finds out whether they wrap.
    if (!m_message.reactions().isEmpty())
        h += m::chipGap + m::chipHeight;
    if (!context.inThread && m_message.replyCount() > 0)
        h += m::summaryGap + m::summaryHeight;
    // A short message is still as tall as the avatar beside it.
    if (!context.compact && !m_grouped)
        h = std::max<qreal>(h, sp.top + m::authorColumn + sp.bottom + dividers);
    m_height = std::ceil(h);
}

// The order of calls matters: layout relies on the row's own element being first, and clickableAt
// prefers the element added last where several overlap.
void MessageRow::addElement(const QString& key, const QRectF& rect, RowAction action, const QString& target,
                            const QString& toolTip)
{
    m_elements.append({key, rect, action, target, toolTip, {}});
}

// Returns the row's height and refreshes all that paint and the lookups read. The running
// positions are y for the row as a whole and cy for the content column, which starts level with
// the avatar or gutter time.
qreal MessageRow::layout(const RowContext& context, qreal width)
{
    // The width is compared as well as the generation, because wrapping depends on both the
    // context and the width.
    if (isMeasured(context) && width == m_width)
        return m_height;
    m_width = width;
    m_elements.clear();
    m_chips.clear();
    const OstrelTheme& theme = *context.theme;
    const Spacing sp = spacingFor(context.compact, m_grouped);
    // While a compact row is edited the box replaces the text that carries the name, so the name
    // gets a line of its own for that time.
    const bool showAuthor = !m_grouped && (!context.compact || isEditing());
    const qreal column = authorColumnWidth(context);
    const qreal contentX = m::rowInset + column + m::authorGap;
    const qreal contentWidth = std::max<qreal>(40, width - contentX - m::rowInset);

    qreal y = 0;
    // Has to be the first element: its height is filled in through first() at the end.
    addElement(keys::messageRow(m_message.ts()), QRectF(0, 0, width, 0)); // height set below
    m_dayRect = {};
    if (!m_dayLabel.isEmpty()) {
        m_dayRect = QRectF(0, y, width, m::dayDividerHeight);
        addElement(keys::dayDivider, m_dayRect);
        y += m::dayDividerHeight;
    }
    m_unreadRect = {};
    if (m_divider) {
        m_unreadRect = QRectF(0, y, width, m::dividerHeight);
        addElement(keys::unreadDivider, m_unreadRect);
        y += m::dividerHeight;
    }
    // The body starts below the dividers, so the hover fill and the mention tint leave them
    // uncovered.
    const qreal bodyTop = y;
    y += sp.top;

    const QString fullTime = fullMessageTime(m_message.time(), context.clock24h);
    // The author column.
    qreal authorBottom = y;
    m_avatarRect = {};
    m_gutterRect = {};
    if (!context.compact && !m_grouped) {
        m_avatarRect = QRectF(m::rowInset, y, m::authorColumn, m::authorColumn);
        m_initials = initialsOf(context.state, m_message.user());
        addElement(keys::authorAvatar, m_avatarRect, RowAction::openProfile, m_message.user());
        // Keeps the row from ending above the avatar's lower edge when the content is shorter.
        authorBottom = m_avatarRect.bottom();
    } else {
        m_gutterRect = QRectF(m::rowInset, y, column, m::gutterTimeHeight);
        addElement(keys::gutterTime, m_gutterRect, RowAction::none, {}, fullTime);
    }
    // A grouped row's gutter time is short; a compact row's is its only time and keeps AM/PM.
    m_timeText = (context.compact || !m_grouped) ? formatMessageTime(m_message.time(), context.clock24h)
                                                 : formatGutterTime(m_message.time(), context.clock24h);

    // The author line.
    qreal cy = y;
    // Null rectangles tell paint that a piece is not shown, so whatever an earlier layout left has
    // to be reset first.
    m_nameRect = m_statusRect = m_timeRect = {};
    m_statusGlyph.clear();
    if (showAuthor && context.state) {
        m_name = context.state->nameFor(m_message.user());
        const QFontMetricsF nameMetrics(theme.senderName.font());
        m_nameRect = QRectF(contentX, cy, nameMetrics.horizontalAdvance(m_name), m::authorLineHeight);
        addElement(keys::authorName, m_nameRect, RowAction::openProfile, m_message.user());
        qreal x = m_nameRect.right() + m::statusGap;
        const UserStatus status = context.state->statuses().value(m_message.user());
        if (status.isSet()) {
            m_statusGlyph = emojiGlyph(status.emoji());
            const qreal w = QFontMetricsF(TextStyle::caption.font()).horizontalAdvance(m_statusGlyph);
            m_statusRect = QRectF(x, cy, w, m::authorLineHeight);
            addElement(keys::authorStatus, m_statusRect, RowAction::none, {},
                       statusToolTip(status, QDateTime::currentDateTime(), context.clock24h));
            x = m_statusRect.right() + m::statusGap;
        }
        // A compact row already has its time in the gutter.
        if (!context.compact) {
            const qreal w = QFontMetricsF(theme.timestamp.font()).horizontalAdvance(m_timeText);
            m_timeRect = QRectF(x, cy, w, m::authorLineHeight);
            addElement(keys::messageTime, m_timeRect, RowAction::none, {}, fullTime);
        }
        cy += m::authorLineHeight;
    }

    // The content, or the edit box in its place.
    m_editRect = {};
    // The list's edit box lies over the space reserved here; the content is neither laid out nor
    // painted meanwhile.
    if (isEditing()) {
        m_editRect = QRectF(contentX, cy, contentWidth, m_editHeight);
        m_contentRect = m_editRect;
        cy += m_editHeight;
    } else {
        // A copy, because the shared context must not take on this row's mode.
        ContentContext cc = context.content;
        cc.compact = context.compact;
        MessageContentLayout& content = m_content.layoutFor(contentSource(context), cc, contentWidth);
        m_contentRect = QRectF(contentX, cy, contentWidth, content.height());
        cy += content.height();
    }

    // Reaction chips, wrapping.
    if (!m_message.reactions().isEmpty()) {
        cy += m::chipGap;
        const QFontMetricsF glyphMetrics(TextStyle::label.font());
        const QFontMetricsF countMetrics(TextStyle::smallStrong.font());
        qreal x = contentX;
        for (const Reaction& r : m_message.reactions()) {
            Chip chip;
            chip.name = r.name();
            chip.glyph = reactionGlyph(r.name());
            chip.count = QString::number(r.count());
            chip.reacted = r.reacted();
            // Padding on both sides, the glyph, 4 pixels between, then the count; paint places the
            // two texts by the same sums.
            const qreal w = m::chipPadding * 2 + glyphMetrics.horizontalAdvance(chip.glyph) + 4 +
                            countMetrics.horizontalAdvance(chip.count);
            // With 200 pixels of content, a gap of 4 and chips 60 wide, three start at 0, 64 and
            // 128; the fourth would end at 252 and wraps. The first test keeps a chip that is
            // wider than the content on its line, where wrapping would only leave an empty line
            // above it.
            if (x > contentX && x + w > contentX + contentWidth) {
                x = contentX;
                cy += m::chipHeight + m::chipGap;
            }
            chip.rect = QRectF(x, cy, w, m::chipHeight);
            QStringList names;
            for (const QString& id : r.users())
                names.append(context.state ? context.state->nameFor(id) : id);
            addElement(keys::reaction(r.name()), chip.rect, RowAction::toggleReaction, r.name(),
                       reactionToolTip(names, r.count(), r.name()));
            m_chips.append(chip);
            x += w + m::chipGap;
        }
        // Wrapping adds the height of each line it leaves, so the last line's is still to be
        // added.
        cy += m::chipHeight;
    }

    // The thread summary.
    m_summaryRect = {};
    m_summaryUsers.clear();
    m_summaryInitials.clear();
    // Inside a thread the summary would only point back to the thread being read.
    if (!context.inThread && m_message.replyCount() > 0) {
        cy += m::summaryGap;
        // At most five faces, however many have replied. The initials are stored in the same order
        // and number, as paint reads both lists by one index.
        m_summaryUsers = m_message.replyUsers().mid(0, 5);
        for (const QString& id : std::as_const(m_summaryUsers))
            m_summaryInitials.append(initialsOf(context.state, id));
        const qreal avatars = m_summaryUsers.size() * (m::summaryAvatar + 4);
        const qreal text = QFontMetricsF(TextStyle::captionStrong.font())
                               .horizontalAdvance(summaryText(m_message.replyCount()));
        // The 8 spare pixels leave 4 before the text, where paint starts it, and 4 after.
        m_summaryRect = QRectF(contentX, cy, avatars + text + 8, m::summaryHeight);
        addElement(keys::threadSummary(m_message.ts()), m_summaryRect, RowAction::openThread, m_message.ts());
        cy += m::summaryHeight;
    }

    // The taller of the two columns sets the height, rounded up so that the rows in the list keep
    // to whole pixels.
    y = std::max(cy, authorBottom) + sp.bottom;
    m_height = std::ceil(y);
    m_bodyRect = QRectF(0, bodyTop, width, m_height - bodyTop);
    m_elements.first().rect.setHeight(m_height);
    addElement(keys::messageRowBody, m_bodyRect);
    // A message that names the member (or the whole conversation) stands out with a tint and a bar.
    // The text is parsed only when it holds a mention's or broadcast's opening at all.
    const QString me = context.state ? context.state->myId() : QString();
    const QString& text = m_message.text();
    // The member's own messages do not count, nor does anything without a store, since the member
    // is then unknown.
    m_mentionsMe = !me.isEmpty() && m_message.user() != me &&
                   (text.contains(u"<!") || text.contains(u"<@")) && addressesMember(text, me);
    if (m_mentionsMe)
        addElement(keys::mentionedBar, QRectF(0, bodyTop, m::mentionedBarWidth, m_height - bodyTop));

    // The content's own keyed pieces, in row coordinates.
    if (const MessageContentLayout* content = m_content.current(); content && !isEditing()) {
        const QPointF at = m_contentRect.topLeft();
        for (const ContentElement& e : content->elements()) {
            // The element's key doubles as the target, so a click handler can tell which piece of
            // the content was meant.
            addElement(e.key, e.rect.translated(at), e.isClickable() ? RowAction::content : RowAction::none,
                       e.key, e.toolTip);
            m_elements.last().text = e.text;
        }
    }
    // Ties the measure to this context's generation; a context with another generation needs a new
    // one.
    m_measuredFor = context.generation;
    m_laidOut = true;
    return m_height;
}

// m_height and m_measuredFor stay, so the row keeps its place in the list and estimate does not
// overwrite a real measure. Until the next layout paint draws nothing and clickableAt finds
// nothing.
void MessageRow::release()
{
    m_content.clear();
    m_elements.clear();
    m_chips.clear();
    m_laidOut = false;
}

// The first match wins if a key occurs twice; an unknown key gives a null rectangle.
QRectF MessageRow::elementRect(const QString& key) const
{
    for (const RowElement& e : m_elements) {
        if (e.key == key)
            return e.rect;
    }
    return {};
}

// Searches from the end, so a piece added later is found before the larger ones under it. The
// pointer is into m_elements and holds only until the next layout or release.
const RowElement* MessageRow::clickableAt(QPointF point) const
{
    for (qsizetype i = m_elements.size() - 1; i >= 0; --i) {
        const RowElement& e = m_elements.at(i);
        if (e.action != RowAction::none && e.rect.contains(point))
            return &e;
    }
    return nullptr;
}

// Reads the current layout if there is one. Otherwise a temporary one is built without the leading
// name and in the roomy mode, so the text holds the message alone; no width is needed for it.
QString MessageRow::shownText(const RowContext& context) const
{
    if (const MessageContentLayout* content = m_content.current())
        return content->shownText();
    ContentContext cc = context.content;
    cc.compact = false;
    ContentSource source = contentSource(context);
    source.leading = {};
    return MessageContentLayout(source, cc).shownText();
}

ContentTextPosition MessageRow::textPositionAt(QPointF point, bool onCharacter) const
{
    const MessageContentLayout* content = m_content.current();
    if (!content || isEditing() || point.y() < m_contentRect.top())
        return {};
    // A point below the content counts as the end of the text, so a selection dragged past the
    // bottom takes in the rest; one above it gives an empty position.
    if (point.y() >= m_contentRect.bottom())
        return content->textEnd();
    return content->textPositionAt(point - m_contentRect.topLeft(), onCharacter);
}

QString MessageRow::textBetween(const RowContext& context, ContentTextPosition from,
                                ContentTextPosition to) const
{
    if (const MessageContentLayout* content = m_content.current())
        return content->textBetween(from, to);
    // Positions name the same characters at any width; only pieces side by side need a layout.
    ContentContext cc = context.content;
    // Unlike in shownText, the row's own mode and its leading name are kept, so that positions
    // taken from the row's normal layout count the same pieces here.
    cc.compact = context.compact;
    MessageContentLayout content(contentSource(context), cc);
    // The width of the last layout outlives release; 600 serves a row that has had none.
    content.layout(m_contentRect.width() > 0 ? m_contentRect.width() : 600);
    return content.textBetween(from, to);
}

// True only when something has moved, so the caller can pass an unused scroll on. A wide block
// nested in another piece is reached through the parent indexes, and a negative parent ends the
// walk.
bool MessageRow::scrollContentAt(QPointF point, qreal dx)
{
    MessageContentLayout* content = m_content.current();
    if (!m_laidOut || !content || isEditing() || !m_contentRect.contains(point))
        return false;
    const auto& elements = content->elements();
    const ContentElement* e = content->elementAt(point - m_contentRect.topLeft());
    // Out from the piece under the point to the box that holds it.
    while (e) {
        if (content->scrollBy(e->key, dx))
            return true;
        e = e->parent >= 0 ? &elements.at(e->parent) : nullptr;
    }
    return false;
}

// Draws from back to front: fills, dividers, author column, content, selection, chips, summary.
// Changes nothing in the row, and draws nothing for one that has no current layout.
void MessageRow::paint(QPainter& painter, QPointF origin, const RowContext& context,
                       const RowPaintState& state, const QRectF& exposed) const
{
    if (!m_laidOut)
        return;
    const OstrelTheme& theme = *context.theme;
    painter.save();
    painter.translate(origin);
    // A null rectangle is passed on as it is; otherwise the exposed area is moved into row
    // coordinates to match the translated painter.
    const QRectF local = exposed.isNull() ? QRectF() : exposed.translated(-origin);

    if (state.hovered) {
        painter.fillRect(m_bodyRect, theme.hover);
    }
    if (state.flashed)
        painter.fillRect(m_bodyRect, fixedColor(kOpenedMessageFill));

    if (!m_dayRect.isNull()) {
        // A rule across the row with the date in a pill at its middle.
        const QFont font = TextStyle::smallStrong.font();
        // The half pixel centres the 1-pixel pen on one row of pixels: a divider 24 high gets its
        // line at 12.5, where a whole 12 would fall between two rows.
        const qreal lineY = m_dayRect.top() + std::round(m::dayDividerHeight / 2.0) + 0.5;
        painter.setPen(QPen(theme.border, 1));
        painter.drawLine(QPointF(m::rowInset, lineY), QPointF(m_width - m::rowInset, lineY));
        const qreal pillWidth = QFontMetricsF(font).horizontalAdvance(m_dayLabel) + 2 * m::dayPillPadding;
        const QRectF pill((m_width - pillWidth) / 2, lineY - m::dayPillHeight / 2.0, pillWidth,
                          m::dayPillHeight);
        // Confines antialiasing and the brush to the pill. Its fill covers the rule behind the
        // date, and its outline uses the rule's pen.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setBrush(theme.surface);
        painter.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), pill.height() / 2, pill.height() / 2);
        painter.restore();
        painter.setFont(font);
        painter.setPen(theme.text);
        painter.drawText(pill, Qt::AlignCenter, m_dayLabel);
    }

    if (m_mentionsMe) {
        painter.fillRect(m_bodyRect, fixedColor(kMentionedTint));
        painter.fillRect(QRectF(m_bodyRect.topLeft(), QSizeF(m::mentionedBarWidth, m_bodyRect.height())),
                         fixedColor(kMentionedBar));
    }

    if (m_divider) {
        const QFont badgeFont = TextStyle::smallStrong.font();
        const QString badge = QStringLiteral("New");
        const qreal badgeWidth = QFontMetricsF(badgeFont).horizontalAdvance(badge) + 8;
        const qreal top = m_unreadRect.top();
        const qreal lineY = top + std::round(m::dividerHeight / 2.0) + 0.5;
        // The line stops 8 pixels short of the badge. In a row 600 wide with an inset of 20 and a
        // badge of 32, it ends at 540 and the badge runs from 548 to 580.
        const qreal right = m_width - m::rowInset - badgeWidth - 8;
        painter.setPen(QPen(theme.unreadDivider, 1));
        painter.drawLine(QPointF(m::rowInset, lineY), QPointF(right, lineY));
        const QRectF badgeRect(right + 8, top + m::dividerPad, badgeWidth,
                               m::dividerHeight - 2 * m::dividerPad);
        painter.fillRect(badgeRect, theme.surface);
        painter.setFont(badgeFont);
        painter.drawText(badgeRect, Qt::AlignCenter, badge);
    }

    if (!m_avatarRect.isNull())
        paintMemberAvatar(painter, m_avatarRect, m_message.user(), m_initials);
    // A grouped row shows its time only under the pointer, while a compact row that opens a group
    // shows it throughout.
    if (!m_gutterRect.isNull() && (state.hovered || !m_grouped)) {
        painter.setFont(gutterFont(theme));
        painter.setPen(theme.timestamp.color);
        painter.drawText(m_gutterRect, Qt::AlignRight | Qt::AlignVCenter, m_timeText);
    }
    if (!m_nameRect.isNull()) {
        painter.setFont(theme.senderName.font());
        painter.setPen(theme.senderName.color);
        painter.drawText(m_nameRect, Qt::AlignLeft | Qt::AlignVCenter, m_name);
        if (!m_statusRect.isNull()) {
            painter.setFont(TextStyle::caption.font());
            painter.drawText(m_statusRect, Qt::AlignLeft | Qt::AlignVCenter, m_statusGlyph);
        }
        if (!m_timeRect.isNull()) {
            painter.setFont(theme.timestamp.font());
            painter.setPen(theme.timestamp.color);
            painter.drawText(m_timeRect, Qt::AlignLeft | Qt::AlignVCenter, m_timeText);
        }
    }

    if (const MessageContentLayout* content = m_content.current(); content && !isEditing()) {
        ContentPaintState cs;
        cs.hoveredKey = state.hoveredKey;
        cs.pressedKey = state.pressedKey;
        cs.downloads = state.downloads;
        content->paint(&painter, m_contentRect.topLeft(), cs, local);
        // Laid over the finished text, so the colour needs its reduced alpha for the letters to
        // show through.
        if (state.hasSelection) {
            QColor highlight = theme.selection;
            highlight.setAlpha(metrics::selection::highlightAlpha);
            for (const QRectF& r : content->textRangeRects(state.selectionFrom, state.selectionTo))
                painter.fillRect(r.translated(m_contentRect.topLeft()), highlight);
        }
    }

    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const Chip& chip : m_chips) {
        // Half a pixel in on each side, so the accent outline of a chosen reaction stays inside
        // the chip's rectangle.
        const QRectF r = chip.rect.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(chip.reacted ? QPen(theme.accent, 1) : Qt::NoPen);
        painter.setBrush(reactionFill(theme, chip.reacted));
        painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        painter.setFont(TextStyle::label.font());
        painter.setPen(theme.text);
        // Measured with the font that layout used, so the count starts where the chip's width
        // allowed for it.
        const qreal glyphWidth = QFontMetricsF(TextStyle::label.font()).horizontalAdvance(chip.glyph);
        painter.drawText(QRectF(r.left() + m::chipPadding, r.top(), glyphWidth, r.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, chip.glyph);
        painter.setFont(TextStyle::smallStrong.font());
        painter.setPen(chip.reacted ? theme.accent : theme.textMuted);
        painter.drawText(QRectF(r.left() + m::chipPadding + glyphWidth + 4, r.top(), r.width(), r.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, chip.count);
    }

    if (!m_summaryRect.isNull()) {
        qreal x = m_summaryRect.left();
        // The faces are centred in the height of the summary line, and x moves on by the step that
        // layout counted for each.
        const qreal top = m_summaryRect.top() + (m::summaryHeight - m::summaryAvatar) / 2.0;
        for (qsizetype i = 0; i < m_summaryUsers.size(); ++i) {
            paintMemberAvatar(painter, QRectF(x, top, m::summaryAvatar, m::summaryAvatar),
                              m_summaryUsers.at(i), m_summaryInitials.at(i));
            x += m::summaryAvatar + 4;
        }
        painter.setFont(TextStyle::captionStrong.font());
        painter.setPen(theme.accent);
        painter.drawText(
            QRectF(x + 4, m_summaryRect.top(), m_summaryRect.right() - x, m_summaryRect.height()),
            Qt::AlignLeft | Qt::AlignVCenter, summaryText(m_message.replyCount()));
    }
    // Undoes the translation and the antialiasing, so the next thing painted starts from the
    // caller's settings.
    painter.restore();
}

} // namespace ostrel
