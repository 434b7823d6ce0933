#pragma once
// The sidebar's scrolling list, painted: section titles, conversation rows and app lines are laid
// out as rectangles, not widgets, so thousands of conversations cost nothing until they scroll into
// view. Every clickable or testable painted element has a key and a rectangle.

#include "sidebar/sidebar_rows.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>

namespace ostrel {

class AppState;
class ChangeSet;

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
    // The section arrow's triangle, pointing down when open and right when collapsed.
    static constexpr int kArrowSize = 8;
    static constexpr int kTopPadding = 8;

    explicit SidebarList(AppState* state, QWidget* parent = nullptr);

    [[nodiscard]] const QList<SidebarLine>& lines() const { return m_lines; }
    // How many times the lines were rebuilt, so tests can see a store change skipped.
    [[nodiscard]] int rebuildCount() const { return m_rebuilds; }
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

    // Keyboard focus within the list: the key of the focused line ("conv-{id}", "app-{id}" or
    // "{section}-section"), empty before the list first had focus.
    [[nodiscard]] const QString& focusedKey() const { return m_focusKey; }
    // A collapsed section shows its title line only.
    [[nodiscard]] bool isSectionCollapsed(const QString& sectionId) const
    {
        return m_collapsed.contains(sectionId);
    }
    void toggleSection(const QString& sectionId);
    // The store the list shows (assistive technology reads the selection and names from it).
    [[nodiscard]] AppState* state() const;

signals:
    void addChannelsRequested();
    void newMessageRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // Rebuilds the lines when the change touches something they draw from.
    void storeChanged(const ChangeSet& what);
    void rebuild();
    void updateScrollRange();
    [[nodiscard]] int lineHeight(qsizetype index) const;
    // The first line whose bottom lies below `y` (content coordinates).
    [[nodiscard]] qsizetype lineAtY(int y) const;
    void paintLine(QPainter& p, qsizetype index, int top) const;
    [[nodiscard]] QString me() const;
    // The key that names line `index` for keyboard focus.
    [[nodiscard]] QString lineKey(qsizetype index) const;
    [[nodiscard]] qsizetype lineIndex(const QString& key) const;
    // Lines the keyboard stops on: rows, and the titles of collapsed sections (their rows are
    // hidden, so the title is the only way back in).
    [[nodiscard]] bool isFocusStop(qsizetype index) const;
    // The next stop from the focused line in `direction` (+1, -1), or the first / last stop.
    [[nodiscard]] qsizetype nextStop(qsizetype from, int direction) const;
    void focusLine(qsizetype index);
    void activateFocused();

    QPointer<AppState> m_state;
    QList<SidebarLine> m_lines;
    // What the left button went down on: its element key and line (-1 for none).
    QString m_pressedKey;
    qsizetype m_pressedLine = -1;
    // Top of each line in content coordinates, and the total height after them.
    QList<int> m_tops;
    int m_contentHeight = 0;
    QString m_hoveredRow;
    QString m_focusKey;
    // The focused line shows its ring only while the keyboard drives the list, not after a click.
    bool m_showFocus = false;
    QSet<QString> m_collapsed;
    int m_rebuilds = 0;
};

} // namespace ostrel
