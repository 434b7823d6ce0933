#pragma once
// The short notices at the bottom of a window ("Copied", "Upload failed", ...). Every view reaches
// them through the widget it lives in, without knowing which screen hosts it: one notice at a time,
// the newest replacing the one shown, each for its own time, announced to screen readers.

#include <QObject>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace ostrel {

class Notices : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultMs = 2000;
    // A notice with an action stays long enough to reach it.
    static constexpr int kActionMs = 6000;

    // The notices of the outermost window `view` belongs to (a dialog's notices show on the window
    // it was opened over), created on first use and owned by that window.
    [[nodiscard]] static Notices& of(QWidget* view);
    // Shows `text` for `ms` milliseconds at the bottom of `view`'s window.
    static void show(QWidget* view, const QString& text, int ms = kDefaultMs);
    // The same with a button at its end ("Show in folder"); pressing it runs `action` and ends the
    // notice.
    static void show(QWidget* view, const QString& text, const QString& actionText,
                     std::function<void()> action, int ms = kActionMs);
    // The notice shown in `view`'s window, else empty.
    [[nodiscard]] static QString shownIn(const QWidget* view);

    void show(const QString& text, int ms = kDefaultMs);
    void show(const QString& text, const QString& actionText, std::function<void()> action,
              int ms = kActionMs);
    // The text while a notice shows, else empty.
    [[nodiscard]] QString text() const;
    // The painted notice (key "snack-bar").
    [[nodiscard]] QLabel* bar() const { return m_bar; }
    // The notice's button (key "snack-bar-action"), shown only with a notice that has an action.
    [[nodiscard]] QPushButton* actionButton() const { return m_action; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit Notices(QWidget* host);
    void present(const QString& text, int ms);
    void setRightPadding(int px);
    void place();
    void hide();

    QWidget* m_host;
    QLabel* m_bar;
    QPushButton* m_action;
    std::function<void()> m_run;
    int m_rightPadding = -1;
    QTimer* m_timer;
};

} // namespace ostrel
