#include "conversation/profile_panel.h"

#include "app_state.h"
#include "common/element_keys.h"
#include "common/plain_text.h"
#include "theme/fonts.h"
#include "theme/text_style.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostrel {

ProfilePanel::ProfilePanel(AppState* state, QWidget* parent)
    : StoreView(state, keys::profilePanel, parent)
{
    m_name = addLine(TextStyle::title);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(keys::profileClose);
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, close, 0, Qt::AlignLeft);
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->closeProfile();
    });
    sync();
}

void ProfilePanel::sync()
{
    if (m_state && m_state->profileUserId())
        setPlainLabelText(m_name, m_state->displayName(*m_state->profileUserId()));
}

} // namespace ostrel
