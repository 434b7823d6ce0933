#pragma once
// The one edit box of a message list, laid over the row being edited: a multi-line field (Enter
// saves, Shift+Enter breaks the line, Escape cancels), "Cancel", "Save Changes", and a line for a
// refused edit.

#include <QFrame>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ostrel {

class EditBox : public QFrame
{
    Q_OBJECT
public:
    explicit EditBox(QWidget* parent = nullptr);

    // Starts editing `text`, with no error shown, the cursor at the end.
    void start(const QString& text);
    [[nodiscard]] QString text() const;
    void setText(const QString& text);
    // "" hides the error line.
    void setError(const QString& error);
    [[nodiscard]] QString error() const;
    void setBusy(bool busy);
    // The height the box needs at `width`.
    [[nodiscard]] int heightFor(int width) const;
    [[nodiscard]] QPlainTextEdit* field() const { return m_field; }

signals:
    void saveRequested(const QString& text);
    void cancelRequested();
    // The field's height need changed (a line was added or removed).
    void heightChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPlainTextEdit* m_field;
    QLabel* m_error;
    QPushButton* m_cancel;
    QPushButton* m_save;
    int m_lastHeight = 0;
};

} // namespace ostrel
