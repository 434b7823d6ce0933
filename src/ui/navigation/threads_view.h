#pragma once

#include "common/store_view.h"

class QLabel;

namespace ostrel {

// The followed threads.
class ThreadsView : public StoreView
{
    Q_OBJECT
public:
    explicit ThreadsView(AppState* state, QWidget* parent = nullptr);

protected:
    void sync() override;

private:
    QLabel* m_count;
};

} // namespace ostrel
