#pragma once
// A one-line label that cuts a text too wide for it with "…" instead of clipping it mid-letter, and
// then offers the whole text as its tooltip. Its text is always plain; text() stays the whole text.

#include <QLabel>

namespace ostrel {

class ElidedLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString shownText READ shownText)
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // What is painted: the whole text on one line when it fits, else its start and "…".
    [[nodiscard]] QString shownText() const;
    [[nodiscard]] bool isElided() const;

    // Room for the ellipsis only: the label gives way to its neighbours and elides.
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QString oneLineText() const;
    [[nodiscard]] QRect textRect() const;
};

} // namespace ostrel
