#pragma once
// Takes a widget out of view now and deletes it from the event loop (it may be the sender of the
// click being handled). Until then neither it nor anything inside it answers to its element key,
// so a lookup by key finds only the live widgets.

#include <QWidget>

namespace ostrel {

inline void retireLater(QWidget* widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setObjectName(QString());
    for (QObject* child : widget->findChildren<QObject*>())
        child->setObjectName(QString());
    widget->deleteLater();
}

} // namespace ostrel
