#include "content/message_content_layout.h"

#include "content/content_context.h"

#include <QPainter>
#include <QSet>

#include <functional>

namespace ostrel {

MessageContentLayout::MessageContentLayout(const ContentSource& source, const ContentContext& context)
    : m_source(source)
{
    ContentBuilder builder(context);
    m_root = builder.build(source);
    m_deps = builder.dependencies();
}

qreal MessageContentLayout::layout(qreal width)
{
    if (width == m_width)
        return height();
    m_width = width;
    m_root.layout(width);
    m_root.rect.moveTopLeft(QPointF(0, 0));
    if (m_root.children.empty())
        m_root.rect.setHeight(0);
    collect();
    return height();
}

void MessageContentLayout::collect()
{
    m_elements.clear();
    m_root.collect(QPointF(0, 0), -1, m_elements);
}

void MessageContentLayout::paint(QPainter* painter, QPointF offset, const ContentPaintState& state,
                                 const QRectF& exposed) const
{
    if (m_width < 0)
        return;
    m_root.paint(painter, offset, state, exposed);
}

QStringList MessageContentLayout::keys() const
{
    QStringList out;
    QSet<QString> seen;
    for (const ContentElement& e : m_elements) {
        if (!seen.contains(e.key)) {
            seen.insert(e.key);
            out.append(e.key);
        }
    }
    return out;
}

QRectF MessageContentLayout::elementRect(const QString& key) const
{
    for (const ContentElement& e : m_elements) {
        if (e.key == key)
            return e.rect;
    }
    return {};
}

const ContentElement* MessageContentLayout::elementAt(QPointF point) const
{
    for (qsizetype i = m_elements.size() - 1; i >= 0; --i) {
        if (m_elements.at(i).rect.contains(point))
            return &m_elements.at(i);
    }
    return nullptr;
}

const ContentElement* MessageContentLayout::clickableAt(QPointF point) const
{
    const ContentElement* e = elementAt(point);
    while (e && !e->isClickable())
        e = e->parent >= 0 ? &m_elements.at(e->parent) : nullptr;
    return e;
}

bool MessageContentLayout::scrollBy(const QString& key, qreal dx)
{
    ContentNode* node = m_root.find(key);
    if (!node)
        return false;
    ContentNode* scroller = nullptr;
    if (node->scrolls)
        scroller = node;
    for (ContentNode& c : node->children) {
        if (!scroller && c.scrolls)
            scroller = &c;
    }
    if (!scroller || !scroller->text)
        return false;
    const qreal visible = scroller->rect.width() - scroller->padding.left() - scroller->padding.right();
    const qreal room = std::max<qreal>(0, scroller->text->naturalWidth() - visible);
    const qreal next = std::clamp(scroller->scrollX + dx, qreal(0), room);
    if (next == scroller->scrollX)
        return false;
    scroller->scrollX = next;
    collect();
    return true;
}

QString MessageContentLayout::shownText() const
{
    QStringList lines;
    const std::function<void(const ContentNode&)> walk = [&](const ContentNode& node) {
        if (node.text && !node.text->isEmpty())
            lines.append(node.text->shownText());
        for (const ContentNode& c : node.children)
            walk(c);
    };
    walk(m_root);
    return lines.join(u'\n');
}

bool MessageContentLayout::isCurrent(const ContentContext& context) const
{
    return ContentBuilder::isCurrent(m_deps, context);
}

bool MessageContentLayout::showsImage(const QString& url) const
{
    return std::any_of(m_deps.images.cbegin(), m_deps.images.cend(),
                       [&url](const auto& entry) { return entry.first == url; });
}

} // namespace ostrel
