#include "conversation/thread_panel.h"

#include "app_state.h"
#include "theme/fonts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostrel {

ThreadPanel::ThreadPanel(AppState* state, QWidget* parent)
    : StoreView(state, QStringLiteral("thread-panel"), parent)
{
    addLine(16, QFont::Black)->setText(QStringLiteral("Thread"));
    m_replies = addLine(13, QFont::Normal);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("thread-close"));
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
