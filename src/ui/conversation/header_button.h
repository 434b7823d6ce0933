#pragma once
// An icon button of the conversation header and the bars around the messages: an icon-font picture,
// optionally a label after it, a rounded hover background, and a busy state in which a small
// spinner takes the place of both and clicks do nothing.

#include <QAbstractButton>
#include <QColor>

class QLabel;

namespace ostrel {

class Spinner;

class HeaderButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Ink { muted, text, gold, brand };

    HeaderButton(char16_t icon, const QString& key, const QString& toolTip, QWidget* parent = nullptr);

    void setIcon(char16_t icon, bool outlined, Ink ink);
    // Shows `text` after the icon (key `labelKey`), or nothing for an empty text.
    void setLabel(const QString& text, const QString& labelKey = {});
    [[nodiscard]] QLabel* label() const { return m_label; }
    void setBusy(bool busy);
    [[nodiscard]] bool isBusy() const { return m_busy; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] QColor inkColor() const;
    void placeChildren();

    char16_t m_icon;
    bool m_outlined = false;
    Ink m_ink = Ink::muted;
    QLabel* m_label = nullptr;
    Spinner* m_spinner;
    bool m_busy = false;
    bool m_hovered = false;
};

} // namespace ostrel
