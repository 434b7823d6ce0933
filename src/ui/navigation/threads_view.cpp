#include "navigation/threads_view.h"

#include "app_state.h"
#include "common/element_keys.h"
#include "theme/fonts.h"
#include "theme/text_style.h"

#include <QLabel>

namespace ostrel {

ThreadsView::ThreadsView(AppState* state, QWidget* parent)
    : StoreView(state, keys::threadsView, parent)
{
    addLine(TextStyle::title)->setText(QStringLiteral("Threads"));
    m_count = addLine(TextStyle::caption);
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
