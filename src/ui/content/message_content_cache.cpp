/*
 * Reuses one built layout while its inputs match, replaces it when one differs, and then lays it
 * out at the asked width in either case.
 */
#include "content/message_content_cache.h"

#include "content/content_context.h"
#include "theme/ostrel_theme.h"

namespace ostrel {

MessageContentLayout& MessageContentCache::layoutFor(const ContentSource& source,
                                                     const ContentContext& context, qreal width)
{
    // m_layout is tested first because later terms dereference it. context.theme must not be null.
    const bool same = m_layout && m_palette == context.theme->name && m_compact == context.compact &&
                      m_colorSwatches == context.colorSwatches && m_layout->source() == source &&
                      m_layout->isCurrent(context);
    if (!same) {
        m_layout = std::make_unique<MessageContentLayout>(source, context);
        m_palette = context.theme->name;
        m_compact = context.compact;
        m_colorSwatches = context.colorSwatches;
        ++m_builds;
    }
    // The reference returned lasts until the next rebuild or clear().
    m_layout->layout(width);
    return *m_layout;
}

} // namespace ostrel
