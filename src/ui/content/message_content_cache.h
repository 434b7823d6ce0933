#pragma once
// One row's content layout, kept between paints. It is rebuilt only when what it shows changed: the
// message (its ts, edit, text, blocks and files, or the leading author pieces), the palette, the
// density, the colour-swatch preference, or a member name, conversation name or image it shows;
// a new width only lays the same pieces out again.

#include "content/message_content_layout.h"

#include <memory>

namespace ostrel {

class MessageContentCache
{
public:
    // The layout of `source` under `context`, laid out at `width`.
    MessageContentLayout& layoutFor(const ContentSource& source, const ContentContext& context, qreal width);
    // The last layout handed out, or null.
    [[nodiscard]] MessageContentLayout* current() const { return m_layout.get(); }
    void clear() { m_layout.reset(); }
    // How many times the content was built (not merely laid out): for tests and benchmarks.
    [[nodiscard]] int builds() const { return m_builds; }

private:
    std::unique_ptr<MessageContentLayout> m_layout;
    QString m_palette;
    bool m_compact = false;
    bool m_colorSwatches = true;
    int m_builds = 0;
};

} // namespace ostrel
