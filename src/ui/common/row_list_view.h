#pragma once
// A painted list of rows for lists that can grow to hundreds of rows (followed threads, activity):
// no widget per row. The host describes its rows through a Delegate (height at a width, painting,
// keys, activation); the list keeps row offsets, paints only the rows the exposed rectangle meets,
// tracks the hovered row and answers elementRect(key)/elementAt(point) so tests can click a row.

#include <QAbstractScrollArea>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace ostrel {

class RowListView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    struct Delegate
    {
        // The row's height when the list is `width` wide.
        std::function<int(qsizetype row, int width)> height;
        // Paints the row into `rect` (viewport coordinates).
        std::function<void(QPainter& painter, qsizetype row, const QRect& rect, bool hovered)> paint;
        // The row's keys: its own first, then any it also answers to ("…-focused").
        std::function<QStringList(qsizetype row)> keys;
        // A click on the row.
        std::function<void(qsizetype row)> activate;
        // What a screen reader says for the row; without it, the row's first key.
        std::function<QString(qsizetype row)> accessibleName;
    };

    explicit RowListView(QWidget* parent = nullptr);

    // Replaces the rows; the scroll position is kept where it still fits.
    void setRows(qsizetype count, Delegate delegate);
    [[nodiscard]] qsizetype rowCount() const { return m_count; }
    // Lays every row out again (after a change that alters heights) and repaints.
    void relayout();
    // Scrolls just enough to show the row.
    void ensureRowVisible(qsizetype row);

    // The row's rectangle in viewport coordinates (null when there is no such row).
    [[nodiscard]] QRect rowRect(qsizetype row) const;
    // The rectangle of the first row answering to `key`, in viewport coordinates; null when none.
    [[nodiscard]] QRect elementRect(const QString& key) const;
    // The key of the row under `point` (viewport coordinates), or empty.
    [[nodiscard]] QString elementAt(const QPoint& point) const;
    [[nodiscard]] qsizetype hoveredRow() const { return m_hovered; }
    // Rows painted by the last paint event.
    [[nodiscard]] qsizetype paintedRows() const { return m_painted; }
    // The host's description of the rows (assistive technology reads names and keys through it).
    [[nodiscard]] const Delegate& delegate() const { return m_delegate; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    [[nodiscard]] qsizetype rowAtY(int contentY) const;
    void setHovered(qsizetype row);
    void updateScrollRange();

    Delegate m_delegate;
    qsizetype m_count = 0;
    QList<int> m_tops; // one more than the rows: the end of the last row
    int m_laidOutWidth = -1;
    qsizetype m_hovered = -1;
    qsizetype m_pressed = -1;
    qsizetype m_painted = 0;
};

} // namespace ostrel
