#include "conversation/thread_panel.h"

#include "app_state.h"
#include "common/element_keys.h"
#include "theme/fonts.h"
#include "theme/text_style.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostrel {

ThreadPanel::ThreadPanel(AppState* state, QWidget* parent)
    : StoreView(state, keys::threadPanel, parent)
{
    addLine(TextStyle::titleSmall)->setText(QStringLiteral("Thread"));
    m_replies = addLine(TextStyle::caption);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(keys::threadClose);
    static_cast<QVBoxLayout*>(layout())->insertWidget(2, close, 0, Qt::AlignLeft);
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->closeThread();
    });
    sync();
}

void ThreadPanel::sync()
{
    if (m_state)
        m_replies->setText(QString::number(m_state->threadMessages().size()));
}

} // namespace ostrel
