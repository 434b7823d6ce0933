#pragma once
// A painted list of rows for lists that can grow to hundreds of rows (followed threads, activity):
// no widget per row. The host describes its rows through a Delegate (height at a width, painting,
// keys, activation); the list keeps row offsets, paints only the rows the exposed rectangle meets,
// tracks the hovered row and answers elementRect(key)/elementAt(point) so tests can click a row.
// With an estimate, a row is measured only when it comes near the viewport: until then it takes its
// estimated height, so a list of hundreds of rows shows without shaping the text of them all.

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
        // A cheap guess at the row's height, taken until the row comes near the viewport and is
        // measured; without it every row is measured at once.
        std::function<int(qsizetype row, int width)> estimate;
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
    // Rows measured since the rows were last set or laid out.
    [[nodiscard]] qsizetype measuredRows() const { return m_measuredCount; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    [[nodiscard]] qsizetype rowAtY(int contentY) const;
    void setHovered(qsizetype row);
    void updateScrollRange();
    // Measures the row if it still has its estimate; true when its height changed.
    bool measure(qsizetype row);
    // Measures the rows from the one at `contentY` down to a screen below the viewport's end.
    void measureFrom(int contentY);
    void updateTops(qsizetype from);

    Delegate m_delegate;
    qsizetype m_count = 0;
    QList<int> m_tops;      // one more than the rows: the end of the last row
    QList<int> m_heights;   // measured or estimated
    QList<bool> m_measured; // whether m_heights holds the measured height
    qsizetype m_measuredCount = 0;
    int m_laidOutWidth = -1;
    qsizetype m_hovered = -1;
    qsizetype m_pressed = -1;
    qsizetype m_painted = 0;
};

} // namespace ostrel
