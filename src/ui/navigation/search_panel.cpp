#include "navigation/search_panel.h"

#include "app_state.h"
#include "common/element_keys.h"
#include "common/plain_text.h"
#include "theme/fonts.h"
#include "theme/text_style.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostrel {

SearchPanel::SearchPanel(AppState* state, const QString& query, QWidget* parent)
    : StoreView(state, keys::searchPanel, parent)
{
    QLabel* title = addLine(TextStyle::title);
    setPlainLabelText(title, query);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(keys::searchClose);
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, close, 0, Qt::AlignLeft);
    connect(close, &QPushButton::clicked, this, &SearchPanel::closeRequested);
}

} // namespace ostrel
