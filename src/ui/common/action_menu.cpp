#include "common/action_menu.h"

#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QFontMetrics>
#include <QMenu>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <algorithm>

namespace ostrel {

void styleActionMenu(QMenu* menu)
{
    menu->setFont(TextStyle::label.font());
    // The label's line and the padding around it make the entry's height.
    const int pad =
        std::max(0, (metrics::timeline::menuItemHeight - QFontMetrics(menu->font()).height()) / 2);
    // The entry under the pointer or chosen with the arrow keys is filled (a shade that shows on the
    // menu in every palette), so Return's target shows.
    const OstrelTheme& theme = OstrelTheme::of(menu);
    menu->setStyleSheet(QStringLiteral("QMenu::item { padding: %1px 20px %1px 10px; }"
                                       "QMenu::item:selected { background: %2; color: %3; }")
                            .arg(pad)
                            .arg(cssColor(theme.mutedSurface), cssColor(theme.text)));
}

void popupInWindow(QMenu* menu, const QPoint& globalPos, const QWidget* anchor)
{
    const QWidget* window = anchor ? anchor->window() : nullptr;
    if (!window) {
        menu->popup(globalPos);
        return;
    }
    const QRect bounds(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QSize size = menu->sizeHint();
    QPoint at = globalPos;
    at.setX(std::max(bounds.left(), std::min(at.x(), bounds.right() + 1 - size.width())));
    at.setY(std::max(bounds.top(), std::min(at.y(), bounds.bottom() + 1 - size.height())));
    menu->popup(at);
}

} // namespace ostrel
