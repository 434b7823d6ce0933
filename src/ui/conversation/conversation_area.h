#pragma once

#include "common/store_view.h"

class QLabel;

namespace ostrel {

class MessagePane;

// The selected conversation: its title and its message pane; "Select a conversation" while nothing
// is selected.
class ConversationArea : public StoreView
{
    Q_OBJECT
public:
    explicit ConversationArea(AppState* state, QWidget* parent = nullptr);

protected:
    void sync() override;

private:
    QLabel* m_title;
    QLabel* m_topic;
    QLabel* m_empty;
    MessagePane* m_pane;
};

} // namespace ostrel
