#pragma once
// The strip under the message list naming who is typing; it takes no height when no one is.

#include <QWidget>

class QLabel;

namespace ostrel {

class TypingLine : public QWidget
{
    Q_OBJECT
public:
    explicit TypingLine(QWidget* parent = nullptr);
    void setNames(const QStringList& names);
    [[nodiscard]] QString text() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void ink();

    QLabel* m_label;
};

} // namespace ostrel
