#pragma once
// The standard shortcode names, sorted by name, and the emoji groups, skin tones and keywords,
// generated at build time from the system's emoji data (see src/tools/emoji_table_gen.cpp). UTF-8
// texts.

namespace ostrel {

struct EmojiNameRow
{
    const char* name;
    const char* glyph;
};

extern const EmojiNameRow kEmojiNameRows[];
extern const int kEmojiNameRowCount;

// Every fully-qualified emoji of the Unicode emoji test file, in its order.
struct EmojiInfoRow
{
    const char* glyph;
    int group;            // index into kEmojiGroupNames
    const char* tones;    // the light to dark skin-tone forms separated by spaces, or ""
    const char* keywords; // the English keywords, lower case, separated by "|"
};

extern const char* const kEmojiGroupNames[];
extern const int kEmojiGroupCount;
extern const EmojiInfoRow kEmojiInfoRows[];
extern const int kEmojiInfoRowCount;

} // namespace ostrel
