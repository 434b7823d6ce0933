#pragma once
// MessageList: a conversation's messages, oldest at the top, as one custom-painted scroll area.
//
// Rows are MessageRow layout objects. Each keeps its measured height for the list's current context
// (width, density, palette, roster); rows never measured carry an estimate. Row tops are prefix sums,
// paint binary-searches the exposed rectangle, and only rows near the viewport are laid out, so a
// conversation of 10,000 messages costs what the screen shows. Whenever heights change above the
// viewport (scroll-back, a row growing, a new width) the row under the reader's eye stays put.
//
// Real widgets exist once per list: the hover action bar, the edit box and the jump pill.

#include "message.h"
#include "timeline/message_row.h"

#include <QAbstractScrollArea>
#include <QCoroTask>
#include <QDate>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace ostrel {

class AppState;
class Conversation;
class ChangeSet;
struct ContentElement;
class EditBox;
class HoverActions;
class JumpToLatestPill;

class MessageList : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // What the list shows; a new one arrives on every store change that touches it.
    struct Config
    {
        QList<Message> messages;
        bool inThread = false;
        std::optional<QString> unreadFromTs;
        std::optional<QString> openAtTs;
        bool openAtNewest = true;
    };

    // `conversationId` names whose messages these are (files and scroll-back); `identity` is the
    // list's key ("msglist-{id}" or "threadlist-{ts}").
    MessageList(AppState* state, const QString& conversationId, const QString& identity,
                QWidget* parent = nullptr);
    ~MessageList() override;

    void setConfig(Config config);
    [[nodiscard]] const QString& identity() const { return m_identity; }
    // The store's roster, statuses, files or preferences changed: lay the rows out again.
    void contextChanged();
    // The local date is `today` now: the day dividers' "Today" and "Yesterday" move with it. The
    // list calls it itself just after every local midnight.
    void dayTurned(const QDate& today);

    [[nodiscard]] bool isAtBottom() const { return m_atBottom; }
    [[nodiscard]] int newCount() const { return m_newCount; }
    [[nodiscard]] const std::optional<QString>& appliedOpenTs() const { return m_appliedOpenTs; }
    // Scrolls to the end at once.
    void snapToBottom();
    // Animates to the end, then snaps (the pill's action).
    void jumpToLatest();
    // Puts the top of the row of `ts` at the top of the viewport; false when it is not loaded.
    bool scrollToRow(const QString& ts);
    // Scrolls up (-1) or down (+1) by a page, as the scroll bar's page step does.
    void scrollPage(int direction);
    // Fills the row of `ts` with the opened-message tint for a moment (a message someone opened, a
    // search hit): the eye finds it after the jump.
    void flashRow(const QString& ts);
    // The row tinted now, or empty.
    [[nodiscard]] const QString& flashedTs() const { return m_flashedTs; }

    // The rectangle (viewport coordinates) of a keyed element: "msg-{ts}", "thread-summary-{ts}",
    // "unread-divider", or "{key}" of the first laid-out row holding it, or "msg-{ts}/{key}" for
    // that row's element (author-avatar, author-name, reaction-{name}, content keys...). Null when
    // the row is not laid out.
    [[nodiscard]] QRect elementRect(const QString& key) const;
    // "msg-{ts}/{key}" of the innermost clickable element under `point`, "msg-{ts}" over a row
    // elsewhere, empty outside the rows.
    [[nodiscard]] QString elementAt(const QPoint& point) const;
    // The ts of the row under `point` (viewport coordinates), or empty.
    [[nodiscard]] QString rowAt(const QPoint& point) const;

    // Rows laid out now and the rows in all.
    [[nodiscard]] qsizetype laidOutRows() const;
    [[nodiscard]] qsizetype rowCount() const { return qsizetype(m_rows.size()); }
    [[nodiscard]] const MessageRow* row(const QString& ts) const;
    [[nodiscard]] QString hoveredTs() const { return m_hoveredTs; }
    // The viewport's top in content coordinates (above the first row when the rows do not fill the
    // viewport) and the row at the top of the viewport.
    [[nodiscard]] int scrollY() const;
    [[nodiscard]] QString topRowTs() const;

    // Editing in place: the edit box opens over the row of `ts` (own messages only).
    void startEditing(const QString& ts);
    void stopEditing();
    [[nodiscard]] QString editingTs() const { return m_editingTs; }
    [[nodiscard]] EditBox* editBox() const { return m_editBox; }
    [[nodiscard]] HoverActions* hoverActions() const { return m_hoverBar; }
    [[nodiscard]] JumpToLatestPill* pill() const { return m_pill; }

    // Text selection across rows: from the character where a drag began to the one it reached,
    // every row between whole. "Select all" takes every row; the text copies as plain text.
    void selectAll();
    void clearSelection();
    [[nodiscard]] QString selectedText() const;
    void copySelection() const;

    // Scroll-back: whether an older page may exist, is loading, or failed (the retry row shows).
    [[nodiscard]] bool isLoadingOlder() const { return m_olderInFlight; }
    [[nodiscard]] bool olderFailed() const { return m_olderFailed; }
    [[nodiscard]] bool mayHaveOlder() const { return m_mayHaveOlder; }
    void loadOlder();

    // ---- Accessibility ----
    // The rows that meet the viewport, top to bottom, with their rectangles in viewport coordinates.
    [[nodiscard]] QList<std::pair<const MessageRow*, QRect>> visibleRows() const;
    [[nodiscard]] AppState* state() const;

signals:
    // After every change of atBottom or newCount.
    void bottomStateChanged();
    // An older page finished (added or not) or failed.
    void olderPageSettled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Anchor
    {
        QString ts;
        qreal offset = 0;
    };
    // A place in the text of the list: a row and a position in its content.
    struct TextPoint
    {
        QString ts;
        ContentTextPosition position;
    };
    // The selection in row order: rows first to last, from `from` in the first to `to` in the last.
    struct SelectionSpan
    {
        qsizetype first = -1;
        qsizetype last = -1;
        ContentTextPosition from;
        ContentTextPosition to;
    };

    // Row actions (message_list_actions.cpp).
    void wireActions();
    void runAction(const QString& ts, int action);
    void saveEdit(const QString& text);
    // Runs a store operation for a row: the success notice when it succeeds, "Couldn't do that
    // ({code}, http {status})" or "Couldn't do that" when it fails; nothing once the list is gone.
    void toast(QCoro::Task<> operation, const QString& success);
    void quiet(QCoro::Task<> operation);
    // Only a failure is shown (delete, mark unread).
    void toastFailureOnly(QCoro::Task<> operation);
    // Asks "Delete message?" and deletes only when the member confirms.
    void confirmDelete(const Message& message);

    void rebuildContext();
    // The thumbnail of the file of `fileId` is ready or has failed.
    void fileImageSettled(const QString& fileId);
    // Gives the index of the first row that is new or changed (the row count when none is).
    qsizetype reconcile(const QList<Message>& messages);
    void regroup(qsizetype from, qsizetype to);
    // Sets the day timer to go off just after the next local midnight.
    void armMidnight();
    // Row tops from row `from` down (the ones above it are kept).
    void rebuildTops(qsizetype from = 0);
    [[nodiscard]] qreal topInset() const;
    [[nodiscard]] qreal contentHeight() const;
    [[nodiscard]] qsizetype indexOf(const QString& ts) const;
    [[nodiscard]] qsizetype indexAtY(qreal y) const;
    [[nodiscard]] Anchor captureAnchor() const;
    void restoreAnchor(const Anchor& anchor);
    // Lays out the rows near the viewport, fixes the tops and keeps the anchor; returns whether
    // anything moved.
    bool settle();
    void updateScrollRange();
    void setScrollY(qreal y);
    // The room left above the rows when they are shorter than the viewport.
    [[nodiscard]] int freeSpaceAbove() const;
    // The scroll position is at the end of its range.
    [[nodiscard]] bool isAtEnd() const;
    void applyOpenPosition();
    void onScroll();
    void evictLayouts();
    void placeOverlays();
    void setHovered(const QString& ts);
    // Gives the hover bar the hovered row's reactions, ownership and edit mark as they are now.
    void refreshHoverBar();
    // Hovers the row under the pointer, or none when the pointer is not over the list.
    void hoverUnderCursor();
    // The rows moved under a pointer that stayed (a new message at the end, a scroll by wheel or
    // key): the row under it now is the hovered one, so no highlight or bar stays on a row that
    // moved away. Nothing changes while a menu, the reaction picker or a drag holds the pointer.
    void followPointer();
    void activate(const MessageRow& row, const RowElement& element);
    // A file card's download button or transcript line.
    void openFile(const MessageRow& row, const ContentElement& element);
    // Within a screen of the top with older messages to ask for, none on their way, none failed.
    [[nodiscard]] bool wantsOlder() const;
    void maybeLoadOlder();
    [[nodiscard]] QRectF failureRect() const;
    // The whole history is loaded: the conversation's start is drawn above its first message.
    [[nodiscard]] bool showsHistoryStart() const;
    [[nodiscard]] QRectF historyStartRect() const;
    // Room the start takes above the first row, its gap below included; 0 when it is not shown.
    [[nodiscard]] qreal historyStartHeight() const;
    // The list's conversation as the store lists it, or null.
    [[nodiscard]] const Conversation* listedConversation() const;
    void paintHistoryStart(QPainter& painter) const;
    [[nodiscard]] RowPaintState paintStateFor(const MessageRow& row, qsizetype index) const;
    [[nodiscard]] MessageRow* rowAtY(qreal contentY, qsizetype* index = nullptr) const;
    // The text point nearest a viewport point (held inside the viewport): the first row's start
    // above the rows, the last row's end below them.
    [[nodiscard]] TextPoint textPointAt(QPoint point, bool onCharacter = false) const;
    // Empty (first < 0) when nothing or no character is selected.
    [[nodiscard]] SelectionSpan selectionSpan() const;

    QPointer<AppState> m_state;
    QString m_conversationId;
    QString m_identity;
    Config m_config;
    std::vector<std::unique_ptr<MessageRow>> m_rows;
    std::vector<quint64> m_revisions; // m_revisions[i] is row i's message revision
    QList<qreal> m_tops;              // m_tops[i] is row i's top in content coordinates; one more at the end
    RowContext m_context;
    qreal m_width = 0;
    quint64 m_generations = 0;
    bool m_settling = false;
    int m_layoutsSinceEviction = 0;

    bool m_atBottom = true;
    int m_newCount = 0;
    qsizetype m_lastCount = 0;
    QString m_lastNewestTs;
    std::optional<QString> m_appliedOpenTs;
    QString m_flashedTs;
    QTimer* m_flashTimer = nullptr;
    QDate m_labelsDay; // the date the day dividers are worded for
    QTimer* m_midnight;
    bool m_openPending = true;
    bool m_snapPending = false;
    bool m_shown = false;

    QString m_hoveredTs;
    QString m_hoveredKey;
    std::optional<QPoint> m_pointerAt; // the pointer's last place over the viewport, while it is there
    QString m_pressedKey;
    QString m_editingTs;
    EditBox* m_editBox = nullptr;
    HoverActions* m_hoverBar = nullptr;
    JumpToLatestPill* m_pill = nullptr;
    QVariantAnimation* m_jump = nullptr;

    TextPoint m_selectionAnchor; // where the selection began
    TextPoint m_selectionFocus;  // where it reaches now
    bool m_selecting = false;    // the button is down after a press that may drag a selection
    bool m_dragged = false;      // it moved far enough to be a drag, not a click
    QPoint m_pressAt;
    QElapsedTimer m_sinceDoubleClick; // a press soon after a double click selects the message
    QPoint m_doubleClickAt;

    bool m_mayHaveOlder = false;
    bool m_olderInFlight = false;
    bool m_olderFailed = false;
};

} // namespace ostrel
