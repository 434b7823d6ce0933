#pragma once
// MessageRow: one message of the message list as a painted layout object, never a widget. It lays
// out the author column (avatar or gutter time), the author line, the message's content (through
// the content layouts), its reaction chips, its thread summary and, above it, the unread divider;
// it paints them at an offset and names every keyed piece with a rectangle in its own coordinates.

#include "content/content_context.h"
#include "content/message_content_cache.h"
#include "message.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

namespace ostrel {

class AppState;
struct OstrelTheme;

// What every row of one list is drawn with. The list makes a new one when the palette, the
// preferences, the roster or the width change, and counts them (`generation`) so a row knows
// whether its measured height still holds.
struct RowContext
{
    const AppState* state = nullptr;
    const OstrelTheme* theme = nullptr;
    ContentContext content;
    QString conversationId;
    bool compact = false;
    bool clock24h = false;
    bool inThread = false;
    quint64 generation = 0;
};

// What a click on a row element asks the list to do.
enum class RowAction : quint8 {
    none,
    openProfile,    // target: a member id
    toggleReaction, // target: a reaction name
    openThread,     // target: the message's ts
    content,        // a clickable piece of the content: the content layout's element says what
};

struct RowElement
{
    QString key;
    QRectF rect;
    RowAction action = RowAction::none;
    QString target;
    QString toolTip;
    // The words a content element shows, which name it for a screen reader.
    QString text;
};

// How the list wants a row painted now.
struct RowPaintState
{
    bool hovered = false;
    // The row was just opened at (a search hit): tinted for a moment.
    bool flashed = false;
    QString hoveredKey;
    QString pressedKey;
    // The downloads on their way (file id to the part arrived), drawn on the file cards.
    const QHash<QString, qreal>* downloads = nullptr;
    // The selected characters of the content, [selectionFrom, selectionTo), when hasSelection.
    bool hasSelection = false;
    ContentTextPosition selectionFrom;
    ContentTextPosition selectionTo;
};

class MessageRow
{
public:
    explicit MessageRow(Message message);
    MessageRow(const MessageRow&) = delete;
    MessageRow& operator=(const MessageRow&) = delete;

    [[nodiscard]] const Message& message() const { return m_message; }
    [[nodiscard]] const QString& ts() const { return m_message.ts(); }
    // Replaces the message; a different message must be laid out again.
    void setMessage(const Message& message);
    // Continuation of the author group above (decided by the list).
    void setGrouped(bool grouped);
    [[nodiscard]] bool isGrouped() const { return m_grouped; }
    // The unread divider goes above this row.
    void setDivider(bool divider);
    [[nodiscard]] bool hasDivider() const { return m_divider; }
    // The date divider above the row ("Today", "Monday, January 4"), or "" for none.
    void setDayLabel(const QString& label);
    [[nodiscard]] const QString& dayLabel() const { return m_dayLabel; }
    // The time as the row shows it (on the author line or in the gutter). Needs layout().
    [[nodiscard]] const QString& timeText() const { return m_timeText; }
    // The edit box's height while the row is being edited, else a negative number.
    void setEditHeight(qreal height);
    // One more slice of a long text ("Show more"); the row is laid out again.
    void showMore();
    [[nodiscard]] bool isEditing() const { return m_editHeight >= 0; }

    // The height: measured when isMeasured(context), else the last measure or an estimate.
    [[nodiscard]] qreal height() const { return m_height; }
    [[nodiscard]] bool isMeasured(const RowContext& context) const
    {
        return m_measuredFor == context.generation && m_laidOut;
    }
    // Whether the height was measured under `context` (the pieces may since have been released).
    [[nodiscard]] bool heightHolds(const RowContext& context) const
    {
        return m_measuredFor == context.generation;
    }
    // A guess at the height at `width` without laying anything out.
    void estimate(const RowContext& context, qreal width);
    // Lays the row out at `width` (a no-op when already laid out for this context); gives the height.
    qreal layout(const RowContext& context, qreal width);
    // Drops the laid-out pieces (content layout included); the height stays as the last measure.
    void release();
    [[nodiscard]] bool isLaidOut() const { return m_laidOut; }

    // Paints with the row's top-left corner at `origin`; only what meets `exposed` (painter
    // coordinates) is drawn.
    void paint(QPainter& painter, QPointF origin, const RowContext& context, const RowPaintState& state,
               const QRectF& exposed) const;

    // The row's own elements and then the content's, in row coordinates. Needs layout().
    [[nodiscard]] const QList<RowElement>& elements() const { return m_elements; }
    [[nodiscard]] QRectF elementRect(const QString& key) const;
    // The innermost clickable element under `point` (row coordinates), or null.
    [[nodiscard]] const RowElement* clickableAt(QPointF point) const;
    // The rectangle of the row body (below the divider); the edit box goes at editRect().
    [[nodiscard]] QRectF bodyRect() const { return m_bodyRect; }
    [[nodiscard]] QRectF editRect() const { return m_editRect; }
    [[nodiscard]] QRectF contentRect() const { return m_contentRect; }
    [[nodiscard]] MessageContentLayout* content() const { return m_content.current(); }

    // Scrolls the code block or preformatted box under `point` (row coordinates) sideways by `dx`;
    // false when nothing there scrolls that way. Needs layout().
    bool scrollContentAt(QPointF point, qreal dx);

    // The message as plain text the way it is shown: the content's characters.
    [[nodiscard]] QString shownText(const RowContext& context) const;

    // The content's text position nearest `point` (row coordinates; needs layout()): its start above
    // the content, its end below it. See MessageContentLayout::textPositionAt.
    [[nodiscard]] ContentTextPosition textPositionAt(QPointF point, bool onCharacter = false) const;
    // The content's characters of [from, to) as plain text, laid out for the purpose when the row's
    // layout has been released.
    [[nodiscard]] QString textBetween(const RowContext& context, ContentTextPosition from,
                                      ContentTextPosition to) const;

private:
    [[nodiscard]] ContentSource contentSource(const RowContext& context) const;
    void addElement(const QString& key, const QRectF& rect, RowAction action = RowAction::none,
                    const QString& target = {}, const QString& toolTip = {});

    Message m_message;
    bool m_grouped = false;
    bool m_divider = false;
    QString m_dayLabel;
    bool m_mentionsMe = false; // decided at layout
    qreal m_editHeight = -1;

    qreal m_height = 0;
    quint64 m_measuredFor = 0;
    bool m_laidOut = false;
    qreal m_width = -1;

    mutable MessageContentCache m_content;
    int m_shownSlices = 1;
    QList<RowElement> m_elements;
    QRectF m_bodyRect;
    QRectF m_editRect;
    QRectF m_contentRect;
    QRectF m_avatarRect;
    QRectF m_gutterRect;
    QRectF m_nameRect;
    QRectF m_statusRect;
    QRectF m_timeRect;
    QRectF m_summaryRect;
    QString m_name;
    QString m_statusGlyph;
    QString m_timeText;
    QRectF m_dayRect;
    QRectF m_unreadRect;
    QString m_initials;
    QStringList m_summaryUsers;
    QStringList m_summaryInitials;
    struct Chip
    {
        QRectF rect;
        QString name;
        QString glyph;
        QString count;
        bool reacted = false;
    };
    QList<Chip> m_chips;
};

} // namespace ostrel
