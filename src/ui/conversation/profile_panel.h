#pragma once

#include "common/store_view.h"

class QLabel;

namespace ostrel {

// The open member profile.
class ProfilePanel : public StoreView
{
    Q_OBJECT
public:
    explicit ProfilePanel(AppState* state, QWidget* parent = nullptr);

protected:
    void sync() override;

private:
    QLabel* m_name;
};

} // namespace ostrel
