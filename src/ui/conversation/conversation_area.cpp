#include "conversation/conversation_area.h"

#include "app_state.h"
#include "common/element_keys.h"
#include "common/plain_text.h"
#include "theme/text_style.h"
#include "timeline/message_pane.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ostrel {

ConversationArea::ConversationArea(AppState* state, QWidget* parent)
    : StoreView(state, keys::conversationArea, parent)
{
    m_title = addLine(TextStyle::title);
    m_title->setObjectName(keys::conversationTitle);
    m_topic = addLine(TextStyle::caption);
    auto* column = static_cast<QVBoxLayout*>(layout());
    // The pane runs edge to edge; the title keeps its margins.
    delete column->takeAt(column->count() - 1); // the stretch under the lines
    const QMargins margins = column->contentsMargins();
    column->setContentsMargins(0, margins.top(), 0, 0);
    m_title->setContentsMargins(margins.left(), 0, margins.right(), 0);
    m_topic->setContentsMargins(margins.left(), 0, margins.right(), 6);
    m_empty = new QLabel(QStringLiteral("Select a conversation"), this);
    m_empty->setObjectName(keys::selectConversation);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(TextStyle::body.font());
    column->insertWidget(0, m_empty, 1);
    m_pane = new MessagePane(state, this);
    column->addWidget(m_pane, 1);
    sync();
}

void ConversationArea::sync()
{
    const std::optional<Conversation> conv = m_state ? m_state->currentConv() : std::nullopt;
    m_empty->setVisible(!conv);
    m_pane->setVisible(conv.has_value());
    m_title->setVisible(conv.has_value());
    m_topic->setVisible(conv && !conv->topic().isEmpty());
    if (!conv)
        return;
    const QString label = conv->isDM() || conv->isGroupDM() ? m_state->sidebarLabel(*conv)
                                                            : QStringLiteral("# ") + conv->name();
    setPlainLabelText(m_title, label);
    setPlainLabelText(m_topic, conv->topic());
}

} // namespace ostrel
