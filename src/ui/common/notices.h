#pragma once
// The short notices at the bottom of a window ("Copied", "Upload failed", ...). Every view reaches
// them through the widget it lives in, without knowing which screen hosts it: one notice at a time,
// the newest replacing the one shown, each for its own time, announced to screen readers.

#include <QObject>
#include <QString>

class QLabel;
class QTimer;
class QWidget;

namespace ostrel {

class Notices : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultMs = 2000;

    // The notices of the outermost window `view` belongs to (a dialog's notices show on the window
    // it was opened over), created on first use and owned by that window.
    [[nodiscard]] static Notices& of(QWidget* view);
    // Shows `text` for `ms` milliseconds at the bottom of `view`'s window.
    static void show(QWidget* view, const QString& text, int ms = kDefaultMs);
    // The notice shown in `view`'s window, else empty.
    [[nodiscard]] static QString shownIn(const QWidget* view);

    void show(const QString& text, int ms = kDefaultMs);
    // The text while a notice shows, else empty.
    [[nodiscard]] QString text() const;
    // The painted notice (key "snack-bar").
    [[nodiscard]] QLabel* bar() const { return m_bar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit Notices(QWidget* host);
    void place();

    QWidget* m_host;
    QLabel* m_bar;
    QTimer* m_timer;
};

} // namespace ostrel
