#pragma once
// The standard shortcode names, generated at build time from the system's emoji name data (see
// src/tools/emoji_table_gen.cpp), sorted by name. UTF-8 texts.

namespace ostrel {

struct EmojiNameRow
{
    const char* name;
    const char* glyph;
};

extern const EmojiNameRow kEmojiNameRows[];
extern const int kEmojiNameRowCount;

} // namespace ostrel
