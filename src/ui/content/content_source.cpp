/*
 * Decides how much of a long text is shown and gathers a message's data into one value for the
 * layout.
 */
#include "content/content_source.h"

#include "message.h"

#include <algorithm>

namespace ostrel {

qsizetype ContentSource::shownLength(QStringView text, int slices)
{
    slices = std::max(slices, 1);
    const qsizetype maxChars = kSliceChars * slices;
    const qsizetype maxLines = qsizetype(kSliceLines) * slices;
    qsizetype cut = std::min(text.size(), maxChars);
    qsizetype lines = 1;
    for (qsizetype i = 0; i < cut; ++i) {
        // Stops in front of the line break that would begin one line too many: with one slice, the
        // 40th.
        if (text[i] == u'\n' && ++lines > maxLines)
            return i;
    }
    if (cut >= text.size())
        return text.size();
    // Back to a line end or a space in the last tenth, when there is one: a word stays whole.
    for (qsizetype i = cut; i > cut - maxChars / 10 && i > 0; --i) {
        // The cut lands just after the space; with one slice the search goes back at most 400
        // characters.
        if (text[i - 1] == u'\n' || text[i - 1] == u' ') {
            cut = i;
            break;
        }
    }
    // Keeps a surrogate pair whole by leaving it to the next slice.
    if (cut > 0 && text[cut - 1].isHighSurrogate())
        --cut;
    return cut;
}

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
