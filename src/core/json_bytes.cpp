/*
 * Reads JSON straight from a span of bytes, checking the syntax as it moves forward, and throws
 * JsonBytesUnhandled on input it does not take on. JsonByteCursor holds the position;
 * JsonBytesObject runs it through one object, notes where each member's key and value lie, and its
 * getters later look up a key and decode that span. Spans are offsets from the start of the cursor
 * that made them, so that same cursor must decode them. Text scanning checks escapes and UTF-8,
 * and decoding relies on it. A throw leaves the cursor where it stopped.
 */
#include "json_bytes.h"

#include <QJsonDocument>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace ostrel {

namespace {

// Deeper nesting than any answer has is left to QJsonDocument, which has its own limit.
constexpr int kBytesMaxDepth = 64;

[[noreturn]] void unhandled()
{
    throw JsonBytesUnhandled{};
}

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Code points the reader leaves to QJsonDocument rather than assume how it treats them.
bool isDoubtfulCodePoint(char32_t cp)
{
    return cp < 0x20 || (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0xFDD0 && cp <= 0xFDEF) ||
           (cp & 0xFFFE) == 0xFFFE || cp > 0x10FFFF;
}

// Three bytes are enough, because cp comes from four hex digits and stays below 0x10000. For
// U+00E9 the middle branch gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
void appendUtf8(QByteArray& out, char32_t cp)
{
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

bool sameBytes(const char* bytes, qsizetype size, QByteArrayView key)
{
    return key.size() == size && std::memcmp(key.data(), bytes, size_t(size)) == 0;
}

// Whether the raw UTF-8 bytes of a stored key spell `key`.
bool keyIs(const char* bytes, qsizetype size, QAnyStringView key)
{
    // The key arrives as Latin-1, UTF-8 or UTF-16 while stored keys are UTF-8. A UTF-8 key is
    // compared byte for byte; the other two are compared in place while ASCII and converted first
    // otherwise.
    return key.visit([bytes, size](auto view) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QUtf8StringView>) {
            return sameBytes(bytes, size, QByteArrayView(view.data(), view.size()));
        } else {
            const auto code = [](auto c) {
                if constexpr (std::is_same_v<decltype(c), QChar>)
                    return uint(c.unicode());
                else
                    return uint(uchar(c));
            };
            const auto* data = view.data();
            // One code unit equals one UTF-8 byte only for ASCII: Latin-1 0xE9 is a single unit
            // but two bytes in a stored key, so comparing sizes would wrongly rule it out.
            const bool ascii = std::all_of(data, data + view.size(), [&](auto c) { return code(c) < 0x80; });
            if (!ascii)
                return sameBytes(bytes, size, view.toString().toUtf8());
            if (view.size() != size)
                return false;
            for (qsizetype i = 0; i < size; ++i) {
                if (code(data[i]) != uchar(bytes[i]))
                    return false;
            }
            return true;
        }
    });
}

} // namespace

JsonByteCursor::JsonByteCursor(QByteArrayView bytes)
    : m_begin(bytes.data())
    , m_size(bytes.size())
{}

char JsonByteCursor::peek()
{
    // This moves m_at for good, though the byte found is not consumed. position() right after
    // peek() is therefore the first byte of the next token.
    while (m_at < m_size && isJsonSpace(m_begin[m_at]))
        ++m_at;
    return m_at < m_size ? m_begin[m_at] : '\0';
}

void JsonByteCursor::expect(char c)
{
    // A zero byte is refused even when asked for: peek() also answers 0 at the end, and stepping
    // on from there would take m_at past m_size.
    if (peek() != c || c == '\0')
        unhandled();
    ++m_at;
}

bool JsonByteCursor::atEnd()
{
    peek();
    return m_at == m_size;
}

JsonByteCursor::Text JsonByteCursor::text()
{
    expect('"');
    Text t;
    // expect() has stepped over the opening quote. For "ab" at offset 0, begin becomes 1 and end
    // 3, the offset of the closing quote.
    t.begin = m_at;
    const auto* p = reinterpret_cast<const uchar*>(m_begin);
    while (m_at < m_size) {
        const uchar c = p[m_at];
        if (c == '"') {
            t.end = m_at++;
            return t;
        }
        if (c < 0x20)
            unhandled();
        if (c == '\\') {
            t.escaped = true;
            if (m_at + 1 >= m_size)
                unhandled();
            // Escapes are checked here but decoded later. Backslash and letter are stepped over
            // together, so an escaped quote is not taken for the end of the text.
            const char e = char(p[m_at + 1]);
            if (e == 'u') {
                if (m_at + 6 > m_size)
                    unhandled();
                char32_t cp = 0;
                for (int i = 2; i < 6; ++i) {
                    const int d = hexDigit(char(p[m_at + i]));
                    if (d < 0)
                        unhandled();
                    cp = cp * 16 + char32_t(d);
                }
                if (isDoubtfulCodePoint(cp))
                    unhandled();
                if (cp >= 0x80)
                    t.ascii = false;
                m_at += 6;
            } else if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' ||
                       e == 't') {
                m_at += 2;
            } else {
                unhandled();
            }
            continue;
        }
        if (c < 0x80) {
            ++m_at;
            continue;
        }
        // One whole, shortest-form UTF-8 sequence.
        t.ascii = false;
        int length = 0;
        char32_t cp = 0;
        char32_t least = 0;
        // The lead byte gives the length and the top bits; `least` is the smallest code point that
        // needs that length. The bytes C0 80 decode to 0, which is below 0x80, so they are refused
        // as overlong.
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            cp = c & 0x1F;
            least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            cp = c & 0x0F;
            least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            cp = c & 0x07;
            least = 0x10000;
        } else {
            unhandled();
        }
        if (m_at + length > m_size)
            unhandled();
        for (int i = 1; i < length; ++i) {
            const uchar k = p[m_at + i];
            if ((k & 0xC0) != 0x80)
                unhandled();
            cp = (cp << 6) | (k & 0x3F);
        }
        if (cp < least || isDoubtfulCodePoint(cp))
            unhandled();
        m_at += length;
    }
    unhandled();
}

qint64 JsonByteCursor::integer()
{
    peek();
    bool negative = false;
    if (m_at < m_size && m_begin[m_at] == '-') {
        negative = true;
        ++m_at;
    }
    const qsizetype start = m_at;
    qint64 value = 0;
    while (m_at < m_size && m_begin[m_at] >= '0' && m_begin[m_at] <= '9') {
        value = value * 10 + (m_begin[m_at] - '0');
        ++m_at;
        // Eighteen digits always fit; longer numbers are left to the fallback.
        if (m_at - start > 18)
            unhandled();
    }
    const qsizetype digits = m_at - start;
    // A single 0 is a number, but 007 is not valid JSON. A bare minus sign has no digits and ends
    // here too.
    if (digits == 0 || (digits > 1 && m_begin[start] == '0'))
        unhandled();
    if (m_at < m_size && (m_begin[m_at] == '.' || m_begin[m_at] == 'e' || m_begin[m_at] == 'E'))
        unhandled();
    return negative ? -value : value;
}

// Only the letters of the word are matched. What follows them, as in "truex", is caught by the
// caller, which looks for a comma or a closing bracket next.
bool JsonByteCursor::flag()
{
    const char c = peek();
    if (c == 't' && m_size - m_at >= 4 && std::memcmp(m_begin + m_at, "true", 4) == 0) {
        m_at += 4;
        return true;
    }
    if (c == 'f' && m_size - m_at >= 5 && std::memcmp(m_begin + m_at, "false", 5) == 0) {
        m_at += 5;
        return false;
    }
    unhandled();
}

void JsonByteCursor::null()
{
    if (peek() != 'n' || m_size - m_at < 4 || std::memcmp(m_begin + m_at, "null", 4) != 0)
        unhandled();
    m_at += 4;
}

// peek() shows the kind without consuming it. The depth checks bound the recursion, and so the
// stack: at depth 64 a list or object is refused, while texts, flags and numbers still pass.
void JsonByteCursor::skipValue(int depth)
{
    switch (peek()) {
    case '"':
        (void)text();
        return;
    case 't':
    case 'f':
        (void)flag();
        return;
    case 'n':
        null();
        return;
    case '[':
        if (depth >= kBytesMaxDepth)
            unhandled();
        expect('[');
        if (peek() == ']') {
            ++m_at;
            return;
        }
        for (;;) {
            // A comma must be followed by another value: in [1,] this call meets the ']', falls
            // through to integer(), finds no digit and gives up.
            skipValue(depth + 1);
            if (peek() == ']') {
                ++m_at;
                return;
            }
            expect(',');
        }
    case '{':
        if (depth >= kBytesMaxDepth)
            unhandled();
        expect('{');
        if (peek() == '}') {
            ++m_at;
            return;
        }
        for (;;) {
            (void)text();
            expect(':');
            skipValue(depth + 1);
            if (peek() == '}') {
                ++m_at;
                return;
            }
            expect(',');
        }
    default:
        (void)integer();
        return;
    }
}

QString JsonByteCursor::decode(const Text& t) const
{
    const char* from = m_begin + t.begin;
    const qsizetype size = t.end - t.begin;
    // Bytes known to be ASCII mean the same in Latin-1 and UTF-8, so the UTF-8 decoder is needed
    // only when a non-ASCII byte was seen.
    if (!t.escaped)
        return t.ascii ? QString::fromLatin1(from, size) : QString::fromUtf8(from, size);
    QByteArray utf8;
    utf8.reserve(size);
    for (qsizetype i = 0; i < size; ++i) {
        const char c = from[i];
        if (c != '\\') {
            utf8.append(c);
            continue;
        }
        // Reading on without a bounds check relies on text(), which has refused a backslash at the
        // end, unknown letters and bad hex digits.
        const char e = from[++i];
        switch (e) {
        case 'b':
            utf8.append('\b');
            break;
        case 'f':
            utf8.append('\f');
            break;
        case 'n':
            utf8.append('\n');
            break;
        case 'r':
            utf8.append('\r');
            break;
        case 't':
            utf8.append('\t');
            break;
        case 'u': {
            char32_t cp = 0;
            for (int k = 1; k <= 4; ++k)
                cp = cp * 16 + char32_t(hexDigit(from[i + k]));
            appendUtf8(utf8, cp);
            // i stands on the 'u'; adding 4 puts it on the last hex digit, and the loop's own ++i
            // then moves past the escape.
            i += 4;
            break;
        }
        default: // '"', '\\' and '/' stand for themselves
            utf8.append(e);
            break;
        }
    }
    return QString::fromUtf8(utf8);
}

// Keeps a reference to the cursor, since the getters read keys and values through it later; the
// cursor must outlive this object. Afterwards the cursor stands just past the closing brace.
JsonBytesObject::JsonBytesObject(JsonByteCursor& cursor, int depth)
    : m_cursor(cursor)
    , m_depth(depth)
{
    if (depth >= kBytesMaxDepth)
        unhandled();
    cursor.expect('{');
    if (cursor.peek() == '}') {
        cursor.expect('}');
        return;
    }
    for (;;) {
        const JsonByteCursor::Text name = cursor.text();
        cursor.expect(':');
        Member m{};
        // A key with escapes could spell a known key another way.
        m.keyBegin = name.escaped ? -1 : name.begin;
        m.keySize = name.end - name.begin;
        // peek() has to come before position(): it skips the white space after the colon, so
        // valueBegin is the first byte of the value itself.
        m.kind = cursor.peek();
        m.valueBegin = cursor.position();
        switch (m.kind) {
        case '"':
            m.text = cursor.text();
            break;
        case 't':
        case 'f':
            (void)cursor.flag();
            break;
        case 'n':
            cursor.null();
            // Null starts with 'n', the letter that stands for numbers in `kind`, so it gets a
            // letter of its own.
            m.kind = 'z';
            break;
        case '[':
        case '{':
            // A nested value is checked and stepped over, and only its span is kept. The list
            // getters read that span a second time when asked.
            cursor.skipValue(depth + 1);
            break;
        default:
            (void)cursor.integer();
            m.kind = 'n';
            break;
        }
        m.valueEnd = cursor.position();
        if (name.escaped)
            throw JsonBytesUnhandled{};
        m_members.append(m);
        if (cursor.peek() == '}') {
            cursor.expect('}');
            return;
        }
        cursor.expect(',');
    }
}

// The search goes on after a match, because a second one has to be noticed. Repeats are thus found
// only for keys that are asked for.
const JsonBytesObject::Member* JsonBytesObject::find(QAnyStringView key) const
{
    const Member* found = nullptr;
    for (const Member& m : m_members) {
        if (keyIs(m_cursor.data() + m.keyBegin, m.keySize, key)) {
            if (found)
                unhandled();
            found = &m;
        }
    }
    if (found && found->kind == 'z')
        return nullptr;
    return found;
}

// The new cursor counts from zero at the value's first byte, so a Text it returns must be decoded
// by it and not by m_cursor.
JsonByteCursor JsonBytesObject::sub(const Member& m) const
{
    return JsonByteCursor(QByteArrayView(m_cursor.data() + m.valueBegin, m.valueEnd - m.valueBegin));
}

// Missing, null and wrongly typed values all end in the same throw, which carries no key or
// reason.
QString JsonBytesObject::requireText(QAnyStringView key)
{
    const Member* m = find(key);
    if (!m || m->kind != '"')
        unhandled();
    return m_cursor.decode(m->text);
}

QString JsonBytesObject::optText(QAnyStringView key, const QString& fallback)
{
    const Member* m = find(key);
    if (!m)
        return fallback;
    if (m->kind != '"')
        unhandled();
    return m_cursor.decode(m->text);
}

std::optional<QString> JsonBytesObject::maybeText(QAnyStringView key)
{
    const Member* m = find(key);
    if (!m)
        return std::nullopt;
    if (m->kind != '"')
        unhandled();
    return m_cursor.decode(m->text);
}

qint64 JsonBytesObject::optInt(QAnyStringView key, qint64 fallback)
{
    const Member* m = find(key);
    if (!m)
        return fallback;
    if (m->kind != 'n')
        unhandled();
    // The constructor ran integer() over this same span, so the second read succeeds and yields
    // the value that was then discarded.
    JsonByteCursor inner = sub(*m);
    return inner.integer();
}

bool JsonBytesObject::optBool(QAnyStringView key, bool fallback)
{
    const Member* m = find(key);
    if (!m)
        return fallback;
    if (m->kind != 't' && m->kind != 'f')
        unhandled();
    return m->kind == 't';
}

QStringList JsonBytesObject::optTextList(QAnyStringView key)
{
    const Member* m = find(key);
    QStringList out;
    if (!m)
        return out;
    if (m->kind != '[')
        unhandled();
    JsonByteCursor inner = sub(*m);
    inner.expect('[');
    if (inner.peek() == ']')
        return out;
    for (;;) {
        // skipValue() accepted elements of any kind, so the type is checked here: a list such as
        // ["a", null] gives up at its second element.
        if (inner.peek() != '"')
            unhandled();
        out.append(inner.decode(inner.text()));
        if (inner.peek() == ']')
            return out;
        inner.expect(',');
    }
}

QJsonArray JsonBytesObject::optList(QAnyStringView key)
{
    const Member* m = find(key);
    if (!m)
        return {};
    if (m->kind != '[')
        unhandled();
    QJsonParseError error{};
    // fromRawData wraps the value's bytes without copying them, so they must stay in place while
    // the parse runs.
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray::fromRawData(m_cursor.data() + m->valueBegin, m->valueEnd - m->valueBegin), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        unhandled();
    return doc.array();
}

} // namespace ostrel
