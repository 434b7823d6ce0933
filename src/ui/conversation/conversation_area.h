#pragma once

#include "common/store_view.h"

class QLabel;

namespace ostrel {

// The selected conversation with its tabs; "Select a conversation" while nothing is selected.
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
};

} // namespace ostrel
