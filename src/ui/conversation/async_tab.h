#pragma once
// The body of a tab whose items come from the server when it is shown (files, pins): a spinner while
// loading, the items as a painted list, the tab's empty text, or the failure with a way to retry.
// Every load carries a number; an answer that is not the newest load's is dropped, and an answer
// that arrives after the body went away touches nothing.

#include <QAbstractScrollArea>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <functional>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace ostrel {

class Spinner;

// One row of a dense list: an icon, a first line and an optional muted second line. A row with
// `activate` is clickable (it gets the hover fill, the hand cursor and `toolTip`); `key` names it.
struct DenseRow
{
    DenseRow() = default;
    DenseRow(char16_t icon, QString title, QString detail, QString key = {}, QString toolTip = {},
             std::function<void(QWidget* view)> activate = {})
        : icon(icon)
        , title(std::move(title))
        , detail(std::move(detail))
        , key(std::move(key))
        , toolTip(std::move(toolTip))
        , activate(std::move(activate))
    {}

    char16_t icon = 0;
    QString title;
    QString detail;
    QString key;
    QString toolTip;
    std::function<void(QWidget* view)> activate;
};

// A painted list of dense rows of one height; only the rows in view are drawn, so it keeps up with
// hundreds of rows. A list with clickable rows takes the keyboard: Up and Down (Home, End) move
// between those rows, Return, Enter or Space activates the focused one, as a click does.
class DenseList : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit DenseList(QWidget* parent = nullptr);

    void setRows(QList<DenseRow> rows);
    [[nodiscard]] const QList<DenseRow>& rows() const { return m_rows; }
    [[nodiscard]] int rowHeight() const;
    // The rectangle of the row with `key` in the viewport; null when there is none.
    [[nodiscard]] QRect elementRect(const QString& key) const;
    // The row the keyboard is on, or -1.
    [[nodiscard]] int focusedRow() const { return m_focused; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void updateRange();
    // The row under a viewport point, or -1.
    [[nodiscard]] int rowAt(QPoint point) const;
    [[nodiscard]] QRect rowRect(int row) const;
    void setHovered(int row);
    // The next clickable row from `from` in `step` (+1 or -1), or -1 past the end.
    [[nodiscard]] int clickableFrom(int from, int step) const;
    void setFocusedRow(int row);

    QList<DenseRow> m_rows;
    bool m_twoLines = false;
    int m_hovered = -1;
    int m_pressed = -1;
    int m_focused = -1;
};

// The text a failed load shows after "Could not load this tab: ".
[[nodiscard]] QString tabFailureText(const std::exception_ptr& failure);

class AsyncTab : public QWidget
{
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<QList<DenseRow>>()>;
    enum class Phase { loading, failed, empty, loaded };

    // Starts the first load at once.
    AsyncTab(const QString& key, QString emptyText, Loader load, QWidget* parent = nullptr);

    // Starts a new load; an answer to an earlier one is dropped.
    void reload();

    [[nodiscard]] Phase phase() const { return m_phase; }
    [[nodiscard]] DenseList* list() const { return m_list; }
    [[nodiscard]] QString message() const;

signals:
    // After every change of phase (the list's rows included).
    void settled();

private:
    QCoro::Task<> run(quint64 number);
    void show(Phase phase, const QString& text = {});

    QString m_emptyText;
    Loader m_load;
    quint64 m_loads = 0;
    Phase m_phase = Phase::loading;
    QStackedLayout* m_stack;
    QWidget* m_loading;
    Spinner* m_spinner;
    QWidget* m_messageBox;
    QLabel* m_message;
    QPushButton* m_retry;
    DenseList* m_list;
};

} // namespace ostrel
