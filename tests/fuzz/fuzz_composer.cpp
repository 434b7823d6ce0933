// The composer: its spans, the "@" being completed at a caret, and every formatting command on a
// selection. The first three bytes pick the selection ends and the command; the rest is the text.

#include "core/composer_text.h"
#include "core/format_commands.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data) + 3, qsizetype(size) - 3);
    const qsizetype span = text.size() + 2;
    ostrel::ComposerValue value{text, qsizetype(data[0]) % span - 1, qsizetype(data[1]) % span - 1};
    const auto chord = ostrel::FormatChord(data[2] % 8);

    (void)ostrel::parseComposerSpans(text);
    (void)ostrel::mentionQueryAt(text, value.end() < 0 ? text.size() : std::min(value.end(), text.size()));
    (void)ostrel::applyFormat(value, chord);
    return 0;
}
