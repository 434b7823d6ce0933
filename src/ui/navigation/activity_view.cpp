#include "navigation/activity_view.h"

#include "app_state.h"
#include "common/element_keys.h"
#include "theme/fonts.h"
#include "theme/text_style.h"

#include <QLabel>

namespace ostrel {

ActivityView::ActivityView(AppState* state, QWidget* parent)
    : StoreView(state, keys::activityView, parent)
{
    addLine(TextStyle::title)->setText(QStringLiteral("Activity"));
}

} // namespace ostrel
