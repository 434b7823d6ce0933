#pragma once
// The rail's navigation strip: the items that fit on the bar, one 72-pixel cell each, and the More
// button holding the rest with why each is there.

#include "nav_layout.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

class QMenu;

namespace ostrel {

class NavMoreButton;

class NavTabStrip : public QWidget
{
    Q_OBJECT
public:
    explicit NavTabStrip(QWidget* parent = nullptr);

    // Each setter rebuilds only when the value changes.
    void setHidden(const QSet<QString>& hidden);
    void setHighlighted(const QString& id);
    void setShowLabels(bool show);

    [[nodiscard]] const NavLayout& navLayout() const { return m_layout; }
    // The More menu as it would open now (one 60-pixel entry per item in More, "more-{id}-{cause}");
    // the caller owns it.
    [[nodiscard]] QMenu* buildMoreMenu(QWidget* parent);

signals:
    // An item was chosen on the bar or in the More menu.
    void itemSelected(const QString& id);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void openMore();

    QSet<QString> m_hidden;
    QString m_highlighted = QStringLiteral("home");
    bool m_showLabels = true;
    NavLayout m_layout;
    QList<QWidget*> m_cells;
    QPointer<NavMoreButton> m_more;
};

} // namespace ostrel
