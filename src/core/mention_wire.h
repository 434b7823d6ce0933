#pragma once
// Typed mentions and links to their wire form: "@" and a member's display name becomes "<@" + id +
// ">", "@here", "@channel", "@everyone" become "<!here>", "<!channel>", "<!everyone>", and a bare
// web address becomes "<" + address + ">".

#include "user.h"

#include <QList>
#include <QString>

namespace ostrel {

// Converts the mentions in `text` against `members`.
//
// An "@" starts a mention only at the start of the text or after a character that is not a letter,
// digit or underscore (so "ann@example.com" stays an address), and never inside code: a fenced
// block (from a line whose left-trimmed text starts with three backticks to the next such line or
// the end) or a backtick span on one line. At each such "@" the longest display name that follows
// wins; names are matched case-sensitively and need no boundary after them ("@annie" with only "ann"
// known becomes ann's mention followed by "ie"). A member named "here", "channel" or "everyone"
// wins over the special mention of that name. Members with an empty display name are never matched.
[[nodiscard]] QString mentionsToWire(const QString& text, const QList<User>& members);

// A stored message's text as the member edits it, the reverse of the above: "<@" id ">" of a known
// member becomes "@" and the display name, "<!here>", "<!channel>" and "<!everyone>" become "@here"
// and so on, and the entities are decoded. Mentions in code, of unknown members, or after a letter,
// digit or underscore stay in their wire form, so mentionsToWire gives them back unchanged.
[[nodiscard]] QString editableText(const QString& text, const QList<User>& members);

// Wraps every bare "http://" or "https://" address of `text` in angle brackets, so it is sent as a
// link. An address starts at the start of the text or after a character that is not a letter,
// digit or underscore, and runs to white space or an angle bracket; a closing parenthesis without
// its opening one, and trailing punctuation (".,;:!?'\"*_~"), are left outside. Addresses already
// between angle brackets, and any in code (as for mentions), stay as typed; so does a scheme with
// nothing after it.
[[nodiscard]] QString linksToWire(const QString& text);

} // namespace ostrel
