#pragma once
// A painted list of fixed-height rows for the finding views (quick switcher, channel browser, people
// results): rows are painted, not widgets, so thousands of them cost only what is in view. Each row
// and each clickable part of a row has an element key; the list answers elementRect(key) and
// elementAt(point) so tests and the views can address them.

#include <QAbstractScrollArea>
#include <QList>
#include <QRect>
#include <QString>

#include <utility>

namespace ostrel {

class FindRowList : public QAbstractScrollArea
{
    Q_OBJECT
public:
    FindRowList(int rowHeight, QWidget* parent = nullptr);

    [[nodiscard]] int rowHeight() const { return m_rowHeight; }
    [[nodiscard]] int rowCount() const { return m_rowCount; }
    // The highlighted row, -1 for none.
    [[nodiscard]] int highlighted() const { return m_highlighted; }
    void setHighlighted(int row);

    // A row's rectangle in the viewport (empty outside the list).
    [[nodiscard]] QRect rowRect(int row) const;
    // The row under a viewport point, -1 for none.
    [[nodiscard]] int rowAt(const QPoint& point) const;
    // A painted element's rectangle in the viewport: a row ("…-row-{id}") or a part of one; empty
    // when there is none.
    [[nodiscard]] QRect elementRect(const QString& key) const;
    // The innermost element under a viewport point, "" for none.
    [[nodiscard]] QString elementAt(const QPoint& point) const;

    // Scrolls so that the row is in view: up to its top when it is above, down to its bottom when it
    // is below, not at all when it shows.
    void ensureVisible(int row);
    void scrollToTop();

    [[nodiscard]] QSize sizeHint() const override;

    // What a screen reader says for a row.
    [[nodiscard]] virtual QString rowSpokenName(int row) const { return rowKey(row); }
    // The row's key (its element key).
    [[nodiscard]] QString keyOfRow(int row) const { return rowKey(row); }

signals:
    // The pointer moved onto a row.
    void rowHovered(int row);
    // A click released on a row; `key` is the part clicked, or the row's own key.
    void activated(int row, const QString& key);

protected:
    // The number of rows changed: call after the model behind the rows changed.
    void setRowCount(int count);
    [[nodiscard]] virtual QString rowKey(int row) const = 0;
    // The clickable parts of a row besides the row itself, with rectangles in the row's own
    // coordinates (its top-left is 0,0).
    [[nodiscard]] virtual QList<std::pair<QString, QRect>> rowParts(int row, const QSize& size) const;
    virtual void paintRow(QPainter& painter, int row, const QRect& rect, bool highlighted) = 0;
    // The row that holds `key`, or -1; the default scans every row's key and parts.
    [[nodiscard]] virtual int rowOfKey(const QString& key) const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateRange();

    int m_rowHeight;
    int m_rowCount = 0;
    int m_highlighted = -1;
    QString m_pressed;
};

} // namespace ostrel
