/*
 * Base for columns that follow the store: each change signal calls the subclass's sync(), and
 * addLine() stacks labels at the top. The constructor only connects, so a subclass makes its first
 * fill itself.
 */
#include "common/store_view.h"

#include "app_state.h"
#include "theme/fonts.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace ostrel {

StoreView::StoreView(AppState* state, const QString& key, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(key);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 14);
    layout->setSpacing(6);
    layout->addStretch(1);
    if (state)
        connect(state, &AppState::changed, this, [this] { sync(); });
}

void StoreView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), OstrelTheme::of(this).surface);
}

QLabel* StoreView::addLine(const TextStyle& style)
{
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font());
    label->setWordWrap(true);
    auto* column = static_cast<QVBoxLayout*>(layout());
    // The constructor's stretch stays last: with two lines count() is 3 and the new one goes in at
    // 2.
    column->insertWidget(column->count() - 1, label);
    return label;
}

} // namespace ostrel
