/*
 * Keeps one set width and derives the shown one from it and the viewport whenever width() is
 * called. Changes are announced only when the kept value differs, and commit() alone writes it to
 * the store. Call setStore() before load(), which reads whatever store is set at that moment.
 */
#include "sidebar_width_controller.h"

#include "device_sidebar_width.h"
#include "sidebar_width.h"

namespace ostrel {

SidebarWidthController::SidebarWidthController(QObject* parent)
    : QObject(parent)
    , m_width(kDefaultSidebarWidth)
    , m_store(std::make_shared<NullSidebarWidthStore>())
{}

SidebarWidthController::~SidebarWidthController() = default;

void SidebarWidthController::setStore(std::shared_ptr<SidebarWidthStore> store)
{
    m_store = store ? std::move(store) : std::make_shared<NullSidebarWidthStore>();
}

double SidebarWidthController::width() const
{
    return resolveSidebarWidth(m_width, m_viewport);
}

void SidebarWidthController::load()
{
    const std::optional<double> stored = m_store->read();
    if (!stored)
        return;
    const double w = resolveSidebarWidth(*stored, std::nullopt);
    if (w == m_width)
        return;
    m_width = w;
    emit changed();
}

void SidebarWidthController::setWidth(double width)
{
    const double w = resolveSidebarWidth(width, m_viewport);
    if (w == m_width)
        return;
    m_width = w;
    emit changed();
}

void SidebarWidthController::nudge(double delta)
{
    // Starts from the shown width: if 400 is kept but 300 fits, a delta of -10 asks for 290, not
    // 390.
    setWidth(width() + delta);
}

void SidebarWidthController::commit()
{
    m_store->write(m_width);
}

} // namespace ostrel
