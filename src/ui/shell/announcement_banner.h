#pragma once
// The workspace announcement across the top of the screen: amber for a warning, blue otherwise,
// with a close button that dismisses it.

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace ostrel {

class AppState;

class ElidedLabel;

class AnnouncementBanner : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 36;

    explicit AnnouncementBanner(AppState* state, QWidget* parent = nullptr);

    [[nodiscard]] bool isWarning() const { return m_warning; }
    [[nodiscard]] QColor background() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();

    QPointer<AppState> m_state;
    QLabel* m_icon;
    ElidedLabel* m_text;
    QToolButton* m_dismiss;
    bool m_warning = false;
    std::optional<bool> m_styledWarning; // the level the labels were last styled for
};

} // namespace ostrel
