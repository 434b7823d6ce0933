#pragma once
// The capsule over the bottom of the message list that counts the messages that arrived while the
// reader was scrolled away and takes them back to the newest one.

#include <QAbstractButton>

namespace ostrel {

class JumpToLatestPill : public QAbstractButton
{
    Q_OBJECT
public:
    explicit JumpToLatestPill(QWidget* parent = nullptr);
    // Shows the label for `count` ("Jump to latest", "1 new message", "{count} new messages").
    void setCount(int count);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ostrel
