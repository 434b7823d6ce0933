#pragma once
// The inline markup of message text: one scanner shared by message blocks, block-layout "mrkdwn"
// text, search-hit headlines and the composer.

#include "inline_run.h"

#include <QList>
#include <QStringView>

#include <optional>

namespace ostrel {

class InlineMarkup
{
public:
    // Appends the runs of `text` to `out`. Markup is matched on the text as written, leftmost first,
    // matches never overlapping; at one position the first of mention, broadcast, labelled link, bare
    // link, bold, italic, strike, code and colour code that fits wins. Entities are decoded only in the
    // shown text of the runs that decode, so a mention written with "&lt;" and "&gt;" is never a
    // mention. Emoji shortcodes are split out of plain runs only, never out of emphasis, code or links;
    // a shortcode (":name:", known or not) opens no markup inside it, so its underscores stay text.
    static void parse(QStringView text, QList<InlineRun>& out);
    [[nodiscard]] static QList<InlineRun> parse(QStringView text);

    // A search-hit headline: "<mark>" … "</mark>" marks the matched words (case-sensitive, across
    // line breaks, each closed by the first "</mark>" after it). The server escapes the message's
    // brackets, so "&lt;" and "&gt;" read as "<" and ">"; with the marks taken out the text reads as
    // message text does (emphasis, code, links, emoji, mentions as names). A plain stretch that is
    // marked is a `mark` run; any other run a mark falls on is cut at the mark's ends and its marked
    // pieces flagged `marked` (an emoji, mention or broadcast is marked whole).
    [[nodiscard]] static QList<InlineRun> parseHeadline(QStringView text);

    // The colour of a colour code's digits: three digits are widened by doubling each (abc → aabbcc),
    // six are read as red, green and blue at full opacity; anything else gives none.
    [[nodiscard]] static std::optional<quint32> swatchColor(QStringView digits);
};

} // namespace ostrel
