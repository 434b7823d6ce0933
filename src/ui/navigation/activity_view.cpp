#include "navigation/activity_view.h"

#include "app_state.h"
#include "theme/fonts.h"
#include "theme/text_style.h"

#include <QLabel>

namespace ostrel {

ActivityView::ActivityView(AppState* state, QWidget* parent)
    : StoreView(state, QStringLiteral("activity-view"), parent)
{
    addLine(TextStyle::title)->setText(QStringLiteral("Activity"));
}

} // namespace ostrel
