#pragma once

#include "common/store_view.h"

class QLabel;

namespace ostrel {

// The results of one workspace search; its close action ends the search.
class SearchPanel : public StoreView
{
    Q_OBJECT
public:
    SearchPanel(AppState* state, const QString& query, QWidget* parent = nullptr);

signals:
    void closeRequested();

protected:
    void sync() override {}
};

} // namespace ostrel
