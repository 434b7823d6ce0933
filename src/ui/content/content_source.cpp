/*
 * Copies a message's text, blocks and edit state beside the given files and author pieces; a
 * missing edit time becomes an empty editedAt with edited false.
 */
#include "content/content_source.h"

#include "message.h"

namespace ostrel {

ContentSource ContentSource::fromMessage(const Message& message, const QList<KavroFile>& files,
                                         const Leading& leading)
{
    ContentSource s;
    s.ts = message.ts();
    s.editedAt = message.editedAt().value_or(QString());
    s.text = message.text();
    s.edited = message.editedAt().has_value();
    s.blocks = message.blocks();
    s.files = files;
    s.leading = leading;
    return s;
}

} // namespace ostrel
