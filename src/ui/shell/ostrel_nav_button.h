#pragma once
// A navigation item on the rail's strip.

#include <QAbstractButton>
#include <QString>

namespace ostrel {

// One item on the bar ("nav-{id}"): its icon and, with labels on, its label under it.
class OstrelNavButton : public QAbstractButton
{
    Q_OBJECT
public:
    OstrelNavButton(const QString& id, bool showLabel, QWidget* parent = nullptr);

    [[nodiscard]] const QString& id() const { return m_id; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // The strip decides which item is marked, not the click.
    void nextCheckState() override {}

private:
    QString m_id;
    bool m_showLabel;
    bool m_hovered = false;
};

} // namespace ostrel
