#pragma once
// The 44-pixel bar across the top of the workspace screen: the product word, the workspace search
// field and the shortcuts and preferences buttons.

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace ostrel {

class TopBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    explicit TopBar(QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* searchField() const { return m_search; }

signals:
    // The field was submitted with this text (untrimmed).
    void searchSubmitted(const QString& text);
    void helpRequested();
    void preferencesRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* makeIconButton(const QString& key, char16_t icon, const QString& tip);
    void placeChildren();

    QWidget* m_word;
    QLineEdit* m_search;
    QToolButton* m_help;
    QToolButton* m_prefs;
};

} // namespace ostrel
