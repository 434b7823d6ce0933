#pragma once

#include "common/store_view.h"

class QLabel;

namespace ostrel {

// Mentions, reactions and replies.
class ActivityView : public StoreView
{
    Q_OBJECT
public:
    explicit ActivityView(AppState* state, QWidget* parent = nullptr);

protected:
    void sync() override {}
};

} // namespace ostrel
