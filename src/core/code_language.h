#pragma once
// Highlighting rules for fenced code: the languages a code block's tag selects, and the tokens of a
// code text under those rules.

#include <QList>
#include <QStringView>

#include <span>

namespace ostrel {

enum class CodeTokenKind : quint8 { comment, string, number, keyword };

// A styled stretch of code; text between tokens is drawn unstyled.
struct CodeToken
{
    CodeTokenKind kind = CodeTokenKind::comment;
    qint32 start = 0;
    qint32 end = 0;

    bool operator==(const CodeToken&) const = default;
};

// The look of a token kind on the light code box (the dark palette lightens the colours).
struct CodeTokenStyle
{
    quint32 color = 0; // 0xAARRGGBB
    bool bold = false;
    bool italic = false;
};

[[nodiscard]] CodeTokenStyle codeTokenStyle(CodeTokenKind kind);

class CodeLanguage
{
public:
    // The rules for a block's tag, compared lower-cased; an empty or unknown tag gets the default
    // rules ("//" and "/* */" comments, the default keywords).
    [[nodiscard]] static const CodeLanguage& forTag(QStringView tag);

    // The prefix of a comment running to the end of its line: "//" or "#".
    [[nodiscard]] QStringView lineComment() const { return m_lineComment; }
    // Whether "/*" … "*/" comments are recognised.
    [[nodiscard]] bool blockComments() const { return m_blockComments; }
    // Case-sensitive.
    [[nodiscard]] bool isKeyword(QStringView word) const;

    // The styled tokens of `code`, left to right, not overlapping. Comments win over strings, strings
    // over numbers; a string or block comment left open is not a token.
    [[nodiscard]] QList<CodeToken> highlight(QStringView code) const;

    CodeLanguage(QStringView lineComment, bool blockComments, std::span<const QStringView> sortedKeywords)
        : m_lineComment(lineComment)
        , m_blockComments(blockComments)
        , m_keywords(sortedKeywords)
    {}

private:
    QStringView m_lineComment;
    bool m_blockComments = true;
    std::span<const QStringView> m_keywords;
};

} // namespace ostrel
