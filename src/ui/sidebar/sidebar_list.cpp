/*
 * Paints the whole sidebar into one scroll area, with no child widget per row. rebuild() turns the
 * store into a flat list of lines and gives each a top in content coordinates; lineElements() then
 * works out a line's rects, texts and keys in viewport coordinates whenever they are needed.
 * Painting, hit testing, tooltips and scrolling share those elements, so what is drawn and what
 * can be clicked stay in step. Mouse and keyboard both end in AppState::select(), and store
 * changes come back through storeChanged(). The focused and hovered lines are remembered by key,
 * not by index, because a rebuild can move or remove lines.
 */
#include "sidebar/sidebar_list.h"

#include "app_state.h"
#include "common/avatar_photos.h"
#include "common/element_keys.h"
#include "common/material_icons.h"
#include "common/presence_dot.h"
#include "detached.h"
#include "emoji_shortcodes.h"
#include "kavro_api.h"
#include "sidebar_order.h"
#include "store_changes.h"
#include "theme/fonts.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace ostrel {
namespace {

// Free space left and right of each line's box: in a viewport 260 wide a row runs from x = 8 and
// is 244 wide.
constexpr int kInset = 8;
constexpr int kLeadingWidth = 20;
constexpr int kBadgeHeight = 18;
constexpr int kDotSize = 8;
constexpr int kPencilSize = 16;
// Applied to the whole row of a muted conversation, its highlight and badge included.
constexpr qreal kMutedOpacity = 0.64;

// Used for the row's element, for the focus key and for finding the selected conversation. These
// are compared as strings, so they have to be built the same way.
QString rowKey(const QString& id)
{
    return keys::conv(id);
}

// The text style of a row: selected, unread or ordinary.
OstrelTextStyle rowStyle(const OstrelTheme& theme, bool selected, bool unread)
{
    // Selection is tested first, so an open conversation that still has unread messages gets the
    // selected style.
    if (selected)
        return theme.sidebarItemSelected;
    if (unread)
        return theme.sidebarItemUnread;
    OstrelTextStyle plain;
    plain.color = theme.sidebarText;
    plain.pixelSize = 15;
    return plain;
}

} // namespace

SidebarList::SidebarList(AppState* state, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_state(state)
{
    setObjectName(keys::sidebarList);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, move events arrive only while a button is held, and rows would not light
    // up under the pointer.
    viewport()->setMouseTracking(true);
    // paintEvent() fills the exposed area itself, so a fill beforehand would be wasted.
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(kRowHeight);
    if (state)
        connect(state, &AppState::changed, this, &SidebarList::storeChanged);
    // A DM row may have been painted before its photo arrived, so a repaint is enough; the lines
    // don't change. The overload is named because QWidget::update has several, and here the one
    // without arguments is meant.
    connect(&AvatarPhotos::instance(), &AvatarPhotos::photoReady, viewport(), qOverload<>(&QWidget::update));
    rebuild();
}

// Empty when there is no state; the helpers for DM rows are then called with an empty id.
QString SidebarList::me() const
{
    return m_state ? m_state->myId() : QString();
}

void SidebarList::storeChanged(const ChangeSet& what)
{
    // The rows come from the conversations, their order and filters (prefs, the active ids), stars
    // and apps (side data) and members' names; their painting from presence and the selection.
    // Messages, typing and the secondary pane show nowhere in the list.
    if (!what.hasAny(StoreChange::conversations | StoreChange::selection | StoreChange::presence |
                     StoreChange::members | StoreChange::prefs | StoreChange::sideData))
        return;
    rebuild();
}

// m_lines, m_tops and m_contentHeight belong together and are renewed here in one go. Whatever
// held a line index before this call must look the line up again by its key.
void SidebarList::rebuild()
{
    ++m_rebuilds;
    m_lines = m_state ? buildSidebarLines(*m_state) : QList<SidebarLine>{};
    // buildSidebarLines() knows nothing of collapsed sections, so their rows are taken out
    // afterwards. The title stays, since it is what opens the section again.
    if (!m_collapsed.isEmpty()) {
        m_lines.removeIf([this](const SidebarLine& line) {
            return line.kind != SidebarLine::Kind::sectionTitle && m_collapsed.contains(line.sectionId);
        });
    }
    // m_tops runs parallel to m_lines and is ascending, which the binary search in lineAtY()
    // relies on. For a title and two rows the tops are kTopPadding, then that plus kTitleHeight,
    // then that plus kRowHeight.
    m_tops.resize(m_lines.size());
    int y = kTopPadding;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        m_tops[i] = y;
        y += lineHeight(i);
    }
    m_contentHeight = y + kTopPadding;
    // Has to follow the new m_contentHeight. When the content shrank, setting the range also pulls
    // the scroll position back inside it.
    updateScrollRange();
    viewport()->update();
}

int SidebarList::lineHeight(qsizetype index) const
{
    return m_lines[index].kind == SidebarLine::Kind::sectionTitle ? kTitleHeight : kRowHeight;
}

// The largest scroll value is the part of the content that does not fit: 900 of content in a
// viewport of 600 gives 0 to 300. When everything fits the range is 0 to 0, and the std::max keeps
// it from going negative.
void SidebarList::updateScrollRange()
{
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
}

// Only the scroll range depends on stored sizes. A new width needs no rebuild, because
// lineElements() reads the viewport's width each time.
void SidebarList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

// Takes a content y, so callers add the scroll value first. With tops 8, 44 and 72, y = 50 finds
// 72 as the first greater top and steps back to index 1. A y above the first line gives 0 and a y
// below the last gives the last line, so callers that need a real hit must also test the rect. An
// empty list gives 0 too, which is no valid index, so callers check for that beforehand.
qsizetype SidebarList::lineAtY(int y) const
{
    const auto it = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    return std::max<qsizetype>(0, (it - m_tops.begin()) - 1);
}

// The first element is the box of the whole line, and smaller parts follow it. paintLine(), the
// focus ring and the click handling take first() as that box, and elementAt() searches backwards
// so that parts lying on top win. An index out of range gives an empty list, on which first() must
// not be called.
QList<SidebarElement> SidebarList::lineElements(qsizetype index) const
{
    QList<SidebarElement> out;
    if (index < 0 || index >= m_lines.size())
        return out;
    const SidebarLine& line = m_lines[index];
    const int top = m_tops[index] - verticalScrollBar()->value();
    const int w = viewport()->width();
    if (line.kind == SidebarLine::Kind::sectionTitle) {
        // In a viewport 260 wide the title's box covers x = 8 up to 252, and the "+" starts at 226
        // and is 22 wide, so it lies inside the title's box.
        const QRect titleRect(kInset, top, w - 2 * kInset, kTitleHeight);
        out.append(SidebarElement::make(keys::section(line.sectionId), titleRect, line.title));
        if (!line.addKey.isEmpty())
            out.append(SidebarElement::make(line.addKey, QRect(w - kInset - 26, top + 8, 22, 22),
                                            QStringLiteral("+"), {}, 1.0, line.addToolTip));
        return out;
    }
    const QRect row(kInset, top, w - 2 * kInset, kRowHeight);
    if (line.kind == SidebarLine::Kind::app) {
        // An app's element carries no row key. elementAt() accepts such an element by its own key.
        out.append(SidebarElement::make(keys::app(line.app.id()), row, line.app.name()));
        return out;
    }
    const Conversation& conv = line.conversation;
    // The row and its parts all carry this as their row key. Only the row itself has it as its own
    // key too, and that is how elementAt() tells the row from its parts.
    const QString key = rowKey(conv.id());
    const qreal opacity = conv.isMuted() ? kMutedOpacity : 1.0;
    const QString label = conv.isDM() && m_state ? m_state->sidebarLabel(conv) : conv.name();
    out.append(SidebarElement::make(key, row, label, key, opacity));
    // Covers the same rect as the row but has another key, so it is never reported as the thing
    // under the pointer.
    out.append(SidebarElement::make(keys::convOpacity(conv.id()), row, {}, key, opacity));
    const QRect leading(row.left() + 10, row.top() + (kRowHeight - kLeadingWidth) / 2, kLeadingWidth,
                        kLeadingWidth);
    if (conv.isGroupDM())
        out.append(SidebarElement::make(keys::groupDmCount(conv.id()), leading, groupDmCountText(conv, me()),
                                        key, opacity));
    // A count takes precedence over the dot, so a row has one or the other, never both.
    if (conv.badgeCount() >= 1) {
        const QString text = sidebarBadgeText(conv.badgeCount());
        // Six pixels on each side of the text, but never narrower than high: text 5 wide would
        // give 17 and is raised to 18, a circle, while text 20 wide gives 32.
        const int bw =
            std::max(kBadgeHeight, QFontMetrics(TextStyle::badge.font()).horizontalAdvance(text) + 12);
        const QRect badge(row.right() - 8 - bw, row.top() + (kRowHeight - kBadgeHeight) / 2, bw,
                          kBadgeHeight);
        out.append(SidebarElement::make(keys::unreadBadge, badge, text, key, opacity));
    } else if (conv.hasBadgeDot()) {
        const QRect dot(row.right() - 10 - kDotSize, row.top() + (kRowHeight - kDotSize) / 2, kDotSize,
                        kDotSize);
        out.append(SidebarElement::make(keys::unreadBadgeDot, dot, {}, key, opacity));
    }
    // A draft waiting in another conversation: a muted pencil, left of any badge.
    if (m_state && m_state->hasDraft(conv.id()) && m_state->selectedId() != conv.id()) {
        // Relies on the badge or dot having been appended just before. With row.right() at 251 and
        // no badge the pencil's left is 243 - 16 = 227; with a dot, whose left is 233, it is 227 -
        // 16 = 211.
        int right = row.right() - 8;
        if (out.last().key == keys::unreadBadge || out.last().key == keys::unreadBadgeDot)
            right = out.last().rect.left() - 6;
        const QRect pencil(right - kPencilSize, row.top() + (kRowHeight - kPencilSize) / 2, kPencilSize,
                           kPencilSize);
        out.append(SidebarElement::make(keys::draftMark(conv.id()), pencil, {}, key, opacity));
    }
    return out;
}

// Includes the lines scrolled out of view; their rects lie above or below the viewport. Rows of
// collapsed sections are missing, as they are not in m_lines.
QList<SidebarElement> SidebarList::elements() const
{
    QList<SidebarElement> out;
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        out.append(lineElements(i));
    return out;
}

// Returns the first match from the top. The badge keys are the same in every row, so asking for
// one finds the topmost row that has it.
std::optional<SidebarElement> SidebarList::element(const QString& key) const
{
    for (const SidebarElement& e : elements()) {
        if (e.key == key)
            return e;
    }
    return std::nullopt;
}

// A null rect means that no such element is laid out, for instance because its section is
// collapsed.
QRect SidebarList::elementRect(const QString& key) const
{
    const auto e = element(key);
    return e ? e->rect : QRect();
}

QString SidebarList::elementAt(const QPoint& point) const
{
    if (m_lines.isEmpty())
        return {};
    // The pointer is in viewport coordinates and the tops in content coordinates, hence the scroll
    // value. The rects tested below are in viewport coordinates again, so they take the point as
    // it is.
    const qsizetype index = lineAtY(point.y() + verticalScrollBar()->value());
    const QList<SidebarElement> candidates = lineElements(index);
    // The "+" button lies on its title line: the smaller target wins.
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        // A badge, count or pencil is passed over, and the search goes on to the row beneath it. A
        // section title is passed over as well, so a point on it yields an empty key;
        // mouseReleaseEvent() takes that together with the line's kind as a click on the title.
        const bool clickable =
            it->rowKey.isEmpty() ? !it->key.endsWith(keys::sectionSuffix) : it->key == it->rowKey;
        if (clickable && it->rect.contains(point))
            return it->key;
    }
    return {};
}

// Moves no further than needed to show the element's whole line, and not at all when the line is
// in view or the key is unknown. With a viewport 400 high scrolled to 100, a line at 490 that is
// 28 high ends at 518, so the bar goes to 118; a line at 60 sets it to 60.
void SidebarList::scrollToElement(const QString& key)
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        for (const SidebarElement& e : lineElements(i)) {
            if (e.key != key)
                continue;
            const int top = m_tops[i];
            QScrollBar* bar = verticalScrollBar();
            if (top < bar->value())
                bar->setValue(top);
            else if (top + lineHeight(i) > bar->value() + viewport()->height())
                bar->setValue(top + lineHeight(i) - viewport()->height());
            return;
        }
    }
}

void SidebarList::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    const OstrelTheme& theme = OstrelTheme::of(this);
    p.fillRect(event->rect(), theme.sidebarBackground);
    // lineAtY() would answer 0 for an empty list, and the loop and the focus ring need real lines.
    if (m_lines.isEmpty())
        return;
    const int scroll = verticalScrollBar()->value();
    // The exposed area in content coordinates. Painting starts at the line that covers its top and
    // stops at the first line beginning below its bottom, so the cost follows the exposed height,
    // not the length of the list.
    const int from = event->rect().top() + scroll;
    const int to = event->rect().bottom() + scroll;
    for (qsizetype i = lineAtY(from); i < m_lines.size() && m_tops[i] <= to; ++i)
        paintLine(p, i, m_tops[i] - scroll);
    // Drawn after the lines so that no row's highlight covers it. A line focused by a click is
    // remembered without showing the ring, since m_showFocus is off then.
    const qsizetype focused = hasFocus() && m_showFocus ? lineIndex(m_focusKey) : -1;
    if (focused >= 0) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(fixedColor(kFocusBlue), 2));
        p.setBrush(Qt::NoBrush);
        // Moved in by one pixel so that the pen, two pixels wide, stays within the line's box.
        p.drawRoundedRect(QRectF(lineElements(focused).first().rect).adjusted(1, 1, -1, -1), 6, 6);
    }
}

void SidebarList::paintLine(QPainter& p, qsizetype index, int top) const
{
    const OstrelTheme& theme = OstrelTheme::of(this);
    const SidebarLine& line = m_lines[index];
    const QList<SidebarElement> parts = lineElements(index);
    // Each way out of this method restores the painter; otherwise a muted row's opacity would
    // carry over to the lines after it and to the focus ring.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box = parts.first().rect;
    if (line.kind == SidebarLine::Kind::sectionTitle) {
        // The arrow is painted, the same triangle turned a quarter when collapsed: a text arrow may be
        // drawn from the colour emoji font.
        const QRectF slot(box.left() + 4, top + 10, 14, kTitleHeight - 12);
        const qreal half = kArrowSize / 2.0;
        const QPointF c = slot.center();
        // Offsets from the centre: with a half of 4 the collapsed arrow is (-2,-4), (4,0), (-2,4)
        // and points right, and the open one is (-4,-2), (4,-2), (0,4) and points down.
        const QPolygonF arrow = m_collapsed.contains(line.sectionId)
                                    ? QPolygonF({c + QPointF(-half / 2, -half), c + QPointF(half, 0),
                                                 c + QPointF(-half / 2, half)})
                                    : QPolygonF({c + QPointF(-half, -half / 2), c + QPointF(half, -half / 2),
                                                 c + QPointF(0, half)});
        p.setPen(Qt::NoPen);
        p.setBrush(theme.sectionHeader.color);
        p.drawPolygon(arrow);
        p.setPen(theme.sectionHeader.color);
        p.setFont(theme.sectionHeader.font());
        // The text begins 22 pixels in, past the arrow, and ends 34 before the box's right edge.
        // The "+" begins 26 before that edge, which leaves a gap of 8.
        p.drawText(QRect(box.left() + 22, top + 10, box.width() - 56, kTitleHeight - 12),
                   Qt::AlignLeft | Qt::AlignVCenter, line.title);
        // A second element exists only when the section has an add button.
        if (parts.size() > 1) {
            p.setFont(TextStyle::fieldStrong.font());
            p.drawText(parts[1].rect, Qt::AlignCenter, QStringLiteral("+"));
        }
        p.restore();
        return;
    }
    const bool hovered = m_hoveredRow == parts.first().key;
    if (line.kind == SidebarLine::Kind::app) {
        if (hovered) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.sidebarHover);
            p.drawRoundedRect(box, 6, 6);
        }
        const QString code =
            line.app.iconEmoji().isEmpty() ? QStringLiteral("robot_face") : line.app.iconEmoji();
        p.setPen(theme.sidebarText);
        p.setFont(TextStyle::label.font());
        p.drawText(QRect(box.left() + 10, box.top(), kLeadingWidth, kRowHeight), Qt::AlignCenter,
                   emojiGlyph(code));
        p.setFont(TextStyle::body.font());
        // The name starts at 38, in line with conversation labels, and the 46 taken off the width
        // are those 38 plus a margin of 8 on the right.
        p.drawText(QRect(box.left() + 38, box.top(), box.width() - 46, kRowHeight),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(line.app.name(), Qt::ElideRight, box.width() - 46));
        p.restore();
        return;
    }
    const Conversation& conv = line.conversation;
    // Read from the store while painting; the list keeps no copy of the selection that could fall
    // behind.
    const bool selected = m_state && m_state->selectedId() == conv.id();
    // Set before anything of the row is drawn, so that highlight, icon, label and badge fade
    // together.
    p.setOpacity(parts.first().opacity);
    if (selected || hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(selected ? theme.selection : theme.sidebarHover);
        p.drawRoundedRect(box, 6, 6);
    }
    const OstrelTextStyle style = rowStyle(theme, selected, isUnreadConversation(conv));
    // The same rect as the leading one in lineElements(), which reports it for the count of a
    // group DM. The two have to change together.
    const QRect leading(box.left() + 10, box.top() + (kRowHeight - kLeadingWidth) / 2, kLeadingWidth,
                        kLeadingWidth);
    if (!conv.isDM()) {
        p.setPen(style.color);
        p.setFont((conv.isPrivate() ? TextStyle::badge : TextStyle::bodyStrong).font());
        p.drawText(leading, Qt::AlignCenter, conv.isPrivate() ? QStringLiteral("🔒") : QStringLiteral("#"));
    } else if (conv.isGroupDM()) {
        p.setPen(QPen(style.color, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(leading).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
        p.setFont(TextStyle::tinyStrong.font());
        p.drawText(leading, Qt::AlignCenter, groupDmCountText(conv, me()));
    } else {
        const QString peer = dmPeer(conv, me());
        // A peer with no presence entry counts as away, as does one with any value other than
        // "active".
        const bool active = m_state && m_state->presence().value(peer) == u"active";
        paintDmAvatar(p, leading.topLeft(), peer, memberInitials(m_state, peer), active,
                      selected ? theme.selection : theme.sidebarBackground, theme.presenceAway);
    }
    // The label gives way to whatever stands at the right. With box.right() at 251 it may reach
    // 243; a dot at 233 cuts that to 227, and a pencil at 211 beside it to 205. Parts come in the
    // order lineElements() appended them, the badge before the pencil.
    int labelRight = box.right() - 8;
    for (const SidebarElement& part : parts) {
        if (part.key == keys::unreadBadge) {
            p.setPen(Qt::NoPen);
            p.setBrush(fixedColor(kAlertRed));
            p.drawRoundedRect(part.rect, kBadgeHeight / 2.0, kBadgeHeight / 2.0);
            p.setPen(fixedColor(kInkOnFill));
            p.setFont(TextStyle::badge.font());
            p.drawText(part.rect, Qt::AlignCenter, part.text);
            labelRight = part.rect.left() - 6;
        } else if (part.key == keys::unreadBadgeDot) {
            p.setPen(Qt::NoPen);
            p.setBrush(fixedColor(kAlertRed));
            p.drawEllipse(part.rect);
            labelRight = part.rect.left() - 6;
        } else if (part.key == keys::draftMark(conv.id())) {
            p.setPen(theme.sidebarSectionHeader);
            p.setFont(iconFont(kPencilSize - 2));
            p.drawText(part.rect, Qt::AlignCenter, icons::glyph(icons::pencil));
            labelRight = std::min(labelRight, part.rect.left() - 6);
        }
    }
    // The leading rect ends 29 pixels into the box, so the label starts at 38.
    const int labelLeft = leading.right() + 9;
    p.setPen(style.color);
    QFont font = style.font();
    p.setFont(font);
    // In a very narrow sidebar the right limit can fall left of the start; the width then stays at
    // zero instead of going negative.
    const QRect labelRect(labelLeft, box.top(), std::max(0, labelRight - labelLeft), kRowHeight);
    p.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(parts.first().text, Qt::ElideRight, labelRect.width()));
    p.restore();
}

void SidebarList::mouseMoveEvent(QMouseEvent* event)
{
    const QString key = elementAt(event->position().toPoint());
    // Conversations and apps light up. Over a "+" or a title no row counts as hovered, so the last
    // one goes dark.
    const QString row = key.startsWith(keys::convPrefix) || key.startsWith(keys::appPrefix) ? key : QString();
    if (row != m_hoveredRow) {
        m_hoveredRow = row;
        viewport()->update();
    }
    // The hand shows where a click opens something. Apps keep the arrow because
    // mouseReleaseEvent() has no action for them, and titles do because elementAt() gives no key
    // for them.
    viewport()->setCursor(key.isEmpty() || key.startsWith(keys::appPrefix) ? Qt::ArrowCursor
                                                                           : Qt::PointingHandCursor);
    QAbstractScrollArea::mouseMoveEvent(event);
}

// No move event follows once the pointer has left, so the last row would stay lit without this.
void SidebarList::leaveEvent(QEvent* event)
{
    if (!m_hoveredRow.isEmpty()) {
        m_hoveredRow.clear();
        viewport()->update();
    }
    QAbstractScrollArea::leaveEvent(event);
}

void SidebarList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_state)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    const QPoint point = event->position().toPoint();
    const QString key = elementAt(point);
    // The key alone is not enough: it is empty on every title, so a press on one title and a
    // release on another would look like the same place. Comparing the line as well tells them
    // apart.
    const qsizetype releasedLine = m_lines.isEmpty() ? -1 : lineAtY(point.y() + verticalScrollBar()->value());
    const bool samePlace = key == m_pressedKey && releasedLine == m_pressedLine;
    // Forgotten before anything is carried out, so that a later release without its own press
    // finds nothing to match.
    m_pressedKey.clear();
    m_pressedLine = -1;
    if (!samePlace)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    if (key == keys::newChannelButton)
        emit addChannelsRequested();
    else if (key == keys::newDmButton)
        emit newMessageRequested();
    else if (key.startsWith(keys::convPrefix))
        startDetached(this, m_state->select(key.mid(keys::convPrefix.size())));
    // Keyboard steps go on from the line clicked last.
    if (!m_lines.isEmpty()) {
        // Looked up afresh instead of reusing releasedLine, so that the index fits m_lines as it
        // stands after the signal or select() above.
        const qsizetype index = lineAtY(point.y() + verticalScrollBar()->value());
        // Needed because lineAtY() also names a line for a point in the side margins or below the
        // last row.
        if (lineElements(index).first().rect.contains(point)) {
            m_focusKey = lineKey(index);
            if (key.isEmpty() && m_lines[index].kind == SidebarLine::Kind::sectionTitle)
                toggleSection(m_lines[index].sectionId);
            viewport()->update();
        }
    }
}

// Has to give the same key as the first element of lineElements(), without the cost of laying the
// line out. Focus, hover and scrolling match one against the other.
QString SidebarList::lineKey(qsizetype index) const
{
    const SidebarLine& line = m_lines[index];
    switch (line.kind) {
    case SidebarLine::Kind::sectionTitle:
        return keys::section(line.sectionId);
    case SidebarLine::Kind::app:
        return keys::app(line.app.id());
    case SidebarLine::Kind::conversation:
        break;
    }
    return rowKey(line.conversation.id());
}

// Gives -1 for an empty key and for a line that is gone, whether its conversation left the list or
// its section was collapsed.
qsizetype SidebarList::lineIndex(const QString& key) const
{
    if (key.isEmpty())
        return -1;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (lineKey(i) == key)
            return i;
    }
    return -1;
}

// The arrow keys step over an open section's title. A collapsed one is a stop, as it is all that
// is left of its section.
bool SidebarList::isFocusStop(qsizetype index) const
{
    const SidebarLine& line = m_lines[index];
    return line.kind != SidebarLine::Kind::sectionTitle || m_collapsed.contains(line.sectionId);
}

// The search begins one step beyond `from`, so -1 with direction 1 starts at the first line and
// m_lines.size() with -1 at the last. The direction must not be 0, or the loop could not advance.
// At either end the result is -1, which focusLine() ignores, so Down on the last row leaves the
// focus where it is.
qsizetype SidebarList::nextStop(qsizetype from, int direction) const
{
    for (qsizetype i = from + direction; i >= 0 && i < m_lines.size(); i += direction) {
        if (isFocusStop(i))
            return i;
    }
    return -1;
}

void SidebarList::focusLine(qsizetype index)
{
    if (index < 0)
        return;
    m_focusKey = lineKey(index);
    // The first row of a section brings its title into view with it.
    if (index > 0 && m_lines[index - 1].kind == SidebarLine::Kind::sectionTitle)
        scrollToElement(lineKey(index - 1));
    // Comes after the title's scroll, so that the row itself wins when the viewport is too low for
    // both.
    scrollToElement(m_focusKey);
    viewport()->update();
}

void SidebarList::toggleSection(const QString& sectionId)
{
    // remove() reports whether the id was in the set, so this one call both opens a collapsed
    // section and detects an open one.
    if (!m_collapsed.remove(sectionId))
        m_collapsed.insert(sectionId);
    rebuild();
    // A focused row that just disappeared hands focus to its title.
    if (!m_focusKey.isEmpty() && lineIndex(m_focusKey) < 0)
        m_focusKey = keys::section(sectionId);
}

// An app row can hold the focus, but activating it does nothing.
void SidebarList::activateFocused()
{
    const qsizetype index = lineIndex(m_focusKey);
    if (index < 0 || !m_state)
        return;
    const SidebarLine& line = m_lines[index];
    if (line.kind == SidebarLine::Kind::sectionTitle)
        toggleSection(line.sectionId);
    else if (line.kind == SidebarLine::Kind::conversation)
        startDetached(this, m_state->select(line.conversation.id()));
}

void SidebarList::mousePressEvent(QMouseEvent* event)
{
    // Using the mouse hides the ring until a key is pressed or focus arrives by other means.
    m_showFocus = false;
    // A release acts only on what the press was on: pressing one row and letting go over another
    // (or on the "+" after pressing its title) chooses nothing.
    if (event->button() == Qt::LeftButton) {
        const QPoint point = event->position().toPoint();
        m_pressedKey = elementAt(point);
        m_pressedLine = m_lines.isEmpty() ? -1 : lineAtY(point.y() + verticalScrollBar()->value());
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void SidebarList::keyPressEvent(QKeyEvent* event)
{
    // Keys with modifiers belong to the screen's shortcuts (Alt+Up steps through conversations).
    if (event->modifiers() & ~Qt::KeypadModifier)
        return event->ignore();
    // Set before the switch, so that even a key which moves nothing shows where the focus is.
    m_showFocus = true;
    const qsizetype current = lineIndex(m_focusKey);
    switch (event->key()) {
    case Qt::Key_Down:
        focusLine(current < 0 ? nextStop(-1, 1) : nextStop(current, 1));
        break;
    case Qt::Key_Up:
        focusLine(current < 0 ? nextStop(m_lines.size(), -1) : nextStop(current, -1));
        // With no focused line Up starts past the end and lands on the last stop; starting from -1
        // it would leave the list at once.
        break;
    case Qt::Key_Home:
        focusLine(nextStop(-1, 1));
        break;
    case Qt::Key_End:
        focusLine(nextStop(m_lines.size(), -1));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Opens the row; the opened conversation's composer takes the keyboard.
        activateFocused();
        break;
    case Qt::Key_Space:
        // Opens the row and keeps the keyboard here, for stepping on through the conversations.
        activateFocused();
        setFocus(Qt::OtherFocusReason);
        break;
    // From a row it takes two presses to collapse the section: the first focuses the title,
    // although an open title is no stop for Up and Down, and the second collapses it.
    case Qt::Key_Left:
        // From a row to its section's title; a title collapses.
        if (current >= 0 && m_lines[current].kind != SidebarLine::Kind::sectionTitle)
            focusLine(lineIndex(keys::section(m_lines[current].sectionId)));
        else if (current >= 0 && !isSectionCollapsed(m_lines[current].sectionId))
            toggleSection(m_lines[current].sectionId);
        break;
    // Opens a collapsed title. On a row or an open title the key is consumed without effect.
    case Qt::Key_Right:
        if (current >= 0 && isSectionCollapsed(m_lines[current].sectionId) &&
            m_lines[current].kind == SidebarLine::Kind::sectionTitle)
            toggleSection(m_lines[current].sectionId);
        break;
    default:
        return QAbstractScrollArea::keyPressEvent(event);
    }
    event->accept();
}

void SidebarList::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Focus that comes by Tab or a shortcut shows the ring at once, while focus that comes by a
    // click does not.
    m_showFocus = event->reason() != Qt::MouseFocusReason;
    if (lineIndex(m_focusKey) < 0) {
        // Start at the open conversation when it is listed, else at the first stop.
        const QString selected =
            m_state && m_state->selectedId() ? rowKey(*m_state->selectedId()) : QString();
        // Also -1 when nothing is selected or the open conversation sits in a collapsed section;
        // the first stop is used then.
        const qsizetype index = lineIndex(selected);
        focusLine(index >= 0 ? index : nextStop(-1, 1));
    } else {
        scrollToElement(m_focusKey);
    }
    viewport()->update();
}

// m_focusKey is kept, so focus returns to the same line later; the repaint takes the ring away.
void SidebarList::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

bool SidebarList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Goes through elementAt(), so a tip belongs to the same target a click there would hit.
        // Passing the rect lets Qt hide the tip when the pointer leaves that target.
        const auto e = element(elementAt(help->pos()));
        if (e && !e->toolTip.isEmpty())
            QToolTip::showText(help->globalPos(), e->toolTip, viewport(), e->rect);
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

AppState* SidebarList::state() const
{
    return m_state;
}

} // namespace ostrel
