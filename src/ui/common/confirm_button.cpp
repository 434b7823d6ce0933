/*
 * Fills a style sheet with fixed colours instead of the current theme's, so a button styled once
 * needs no restyling when the theme changes.
 */
#include "common/confirm_button.h"

#include "theme/metrics.h"
#include "theme/ostrel_theme.h"

#include <QPushButton>

namespace ostrel {

void styleConfirmButton(QPushButton* button)
{
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: %3px;"
                                         " padding: 6px 14px; font-weight: bold; }")
                              .arg(fixedColor(kConfirmGreen).name(), cssColor(fixedColor(kInkOnFill)))
                              .arg(metrics::radiusSmall));
}

} // namespace ostrel
