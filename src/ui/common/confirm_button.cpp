/*
 * Gives a push button a filled, rounded style sheet, with one shared helper for the layout and a
 * public function for each fill colour.
 */
#include "common/confirm_button.h"

#include "theme/metrics.h"
#include "theme/ostrel_theme.h"

#include <QPushButton>

namespace ostrel {

namespace {

void styleFilledButton(QPushButton* button, QRgb fill)
{
    // The two-argument arg() fills %1 and %2 in one pass, which leaves %3 for the radius.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: %3px;"
                                         " padding: 6px 14px; font-weight: bold; }")
                              .arg(fixedColor(fill).name(), cssColor(fixedColor(kInkOnFill)))
                              .arg(metrics::radiusSmall));
}

} // namespace

void styleConfirmButton(QPushButton* button)
{
    styleFilledButton(button, kConfirmGreen);
}

void styleDangerButton(QPushButton* button)
{
    styleFilledButton(button, kAlertRed);
}

} // namespace ostrel
