#include "navigation/threads_view.h"

#include "app_state.h"
#include "theme/fonts.h"

#include <QLabel>

namespace ostrel {

ThreadsView::ThreadsView(AppState* state, QWidget* parent)
    : StoreView(state, QStringLiteral("threads-view"), parent)
{
    addLine(18, QFont::Black)->setText(QStringLiteral("Threads"));
    m_count = addLine(13, QFont::Normal);
    sync();
}

void ThreadsView::sync()
{
    const auto& threads = m_state ? m_state->threads() : std::optional<QList<ThreadRow>>{};
    m_count->setVisible(threads.has_value());
    if (threads)
        m_count->setText(QString::number(threads->size()));
}

} // namespace ostrel
