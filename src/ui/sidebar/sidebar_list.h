#pragma once
// The sidebar's scrolling list, painted: section titles, conversation rows and app lines are laid
// out as rectangles, not widgets, so thousands of conversations cost nothing until they scroll into
// view. Every clickable or testable painted element has a key and a rectangle.

#include "sidebar/sidebar_rows.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>

class AppState;

namespace ostrel {

// One painted element: its key, its rectangle in viewport coordinates, and what it shows.
struct SidebarElement
{
    QString key;
    QRect rect;
    QString text;
    // The conversation row it belongs to ("conv-{id}"), empty for section and app lines.
    QString rowKey;
    qreal opacity = 1.0;
    QString toolTip;

    [[nodiscard]] static SidebarElement make(QString key, QRect rect, QString text, QString rowKey = {},
                                             qreal opacity = 1.0, QString toolTip = {})
    {
        SidebarElement e;
        e.key = std::move(key);
        e.rect = rect;
        e.text = std::move(text);
        e.rowKey = std::move(rowKey);
        e.opacity = opacity;
        e.toolTip = std::move(toolTip);
        return e;
    }
};

class SidebarList : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 28;
    static constexpr int kTitleHeight = 34;
    static constexpr int kTopPadding = 8;

    explicit SidebarList(AppState* state, QWidget* parent = nullptr);

    [[nodiscard]] const QList<SidebarLine>& lines() const { return m_lines; }
    // Every element of every line, scrolled position included (rows out of view too).
    [[nodiscard]] QList<SidebarElement> elements() const;
    // The elements of one line.
    [[nodiscard]] QList<SidebarElement> lineElements(qsizetype index) const;
    [[nodiscard]] std::optional<SidebarElement> element(const QString& key) const;
    [[nodiscard]] QRect elementRect(const QString& key) const;
    // The key of the clickable element under `point` (viewport coordinates), or empty.
    [[nodiscard]] QString elementAt(const QPoint& point) const;
    // Makes the line of `key` visible.
    void scrollToElement(const QString& key);

signals:
    void addChannelsRequested();
    void newMessageRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void rebuild();
    void updateScrollRange();
    [[nodiscard]] int lineHeight(qsizetype index) const;
    // The first line whose bottom lies below `y` (content coordinates).
    [[nodiscard]] qsizetype lineAtY(int y) const;
    void paintLine(QPainter& p, qsizetype index, int top) const;
    [[nodiscard]] QString me() const;

    QPointer<AppState> m_state;
    QList<SidebarLine> m_lines;
    // Top of each line in content coordinates, and the total height after them.
    QList<int> m_tops;
    int m_contentHeight = 0;
    QString m_hoveredRow;
};

} // namespace ostrel
