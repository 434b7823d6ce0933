/*
 * Stores a size class on a container widget and finds the nearest such container by walking up the
 * parent chain.
 */
#include "shell/primary_view_size_scope.h"

namespace ostrel {

PrimaryViewSizeScope::PrimaryViewSizeScope(QWidget* parent)
    : QWidget(parent)
{}

void PrimaryViewSizeScope::setSize(PrimaryViewSize size)
{
    if (size == m_size)
        return;
    m_size = size;
    emit sizeChanged(size);
}

PrimaryViewSizeScope* PrimaryViewSizeScope::scopeOf(const QWidget* view)
{
    // The walk starts at `view` itself, so a scope passed in finds itself.
    for (const QWidget* w = view; w; w = w->parentWidget()) {
        if (auto* scope = qobject_cast<PrimaryViewSizeScope*>(const_cast<QWidget*>(w)))
            return scope;
    }
    return nullptr;
}

PrimaryViewSize PrimaryViewSizeScope::of(const QWidget* view)
{
    const PrimaryViewSizeScope* scope = scopeOf(view);
    return scope ? scope->size() : PrimaryViewSize::large;
}

} // namespace ostrel
