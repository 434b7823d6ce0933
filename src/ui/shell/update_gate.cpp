/*
 * Wraps the given widget in a page that it fills edge to edge; the layout makes it this page's
 * child.
 */
#include "shell/update_gate.h"

#include "common/element_keys.h"

#include <QVBoxLayout>

namespace ostrel {

UpdateGate::UpdateGate(QWidget* content, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(keys::updateGate);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

} // namespace ostrel
