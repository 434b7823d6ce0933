#include "conversation/conversation_area.h"

#include "app_state.h"
#include "common/element_keys.h"
#include "common/plain_text.h"
#include "theme/text_style.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ostrel {

ConversationArea::ConversationArea(AppState* state, QWidget* parent)
    : StoreView(state, keys::conversationArea, parent)
{
    m_title = addLine(TextStyle::title);
    m_title->setObjectName(keys::conversationTitle);
    m_topic = addLine(TextStyle::caption);
    m_empty = new QLabel(QStringLiteral("Select a conversation"), this);
    m_empty->setObjectName(keys::selectConversation);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(TextStyle::body.font());
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_empty, 1);
    sync();
}

void ConversationArea::sync()
{
    const std::optional<Conversation> conv = m_state ? m_state->currentConv() : std::nullopt;
    m_empty->setVisible(!conv);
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
