#pragma once

#include "common/store_view.h"

class QLabel;

namespace ostrel {

// The open thread's replies.
class ThreadPanel : public StoreView
{
    Q_OBJECT
public:
    explicit ThreadPanel(AppState* state, QWidget* parent = nullptr);

protected:
    void sync() override;

private:
    QLabel* m_replies;
};

} // namespace ostrel
