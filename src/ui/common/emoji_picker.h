#pragma once
// The emoji picker: a small popover with the 16 quick emoji, wrapping into rows. No search, no
// categories. Reactions show it in a modal layer; the composer shows it inline.

#include <QWidget>
#include <functional>

namespace ostrel {

class EmojiPicker : public QWidget
{
    Q_OBJECT
public:
    // `onPick` receives the chosen emoji's shortcode name (also emitted as picked()).
    explicit EmojiPicker(std::function<void(const QString&)> onPick = {}, QWidget* parent = nullptr);

    static constexpr int kColumns = 8;

signals:
    void picked(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ostrel
