/*
 * Turns a parsed run back into the text a reader sees, choosing by kind whether its source range
 * is a key to look up, a word to prefix or text to decode.
 */
#include "inline_run.h"

#include "emoji_shortcodes.h"
#include "entity_decoding.h"
#include "member_names.h"

namespace ostrel {

QString inlineRunText(QStringView text, const InlineRun& run, const Roster& roster)
{
    const QStringView source = inlineRunSource(text, run);
    switch (run.kind) {
    case InlineKind::mention:
        return QString(u'@').append(memberDisplayName(roster, source.toString()));
    case InlineKind::broadcast:
        return QString(u'@').append(source);
    case InlineKind::emoji:
        return emojiShortcodes().value(run.emoji).glyph;
    default:
        return run.decoded ? decodeEntities(source) : source.toString();
    }
}

} // namespace ostrel
