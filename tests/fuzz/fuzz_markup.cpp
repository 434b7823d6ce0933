// The message markup (blocks, lists, inline runs) and search-hit headline parsers on any text.

#include "core/inline_markup.h"
#include "core/rich_text.h"

#include <cstdint>

// Decodes the input as UTF-8, parses it and then calls the accessors on each block and list item,
// so the code that reads a parse result runs as well as the parse.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Invalid UTF-8 becomes U+FFFD here, so the parsers see decoded text.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const ostrel::RichText rich = ostrel::RichText::parse(text);
    for (const ostrel::RichBlock& block : rich.blocks()) {
        (void)rich.text(block);
        (void)rich.runs(block);
        (void)rich.language(block);
        (void)rich.sourceOffset(block, 0);
        for (const ostrel::RichListItem& item : rich.items(block)) {
            (void)rich.text(item);
            (void)rich.number(item);
            (void)rich.runs(item);
        }
    }
    (void)ostrel::InlineMarkup::parse(text);
    (void)ostrel::InlineMarkup::parseHeadline(text);
    return 0;
}
