#pragma once
// A strict reader that builds records straight from the UTF-8 bytes of an answer.
//
// It handles the plain shapes of the big list answers (texts, whole numbers, flags, lists of texts,
// lists of small records) and gives up, by throwing JsonBytesUnhandled, on anything else: escapes
// it does not decode, numbers with a fraction or exponent, repeated keys, a value of another type
// than the record expects, invalid JSON. decodeRecordList then decodes the same bytes through
// QJsonDocument, so its result is always the one of requireRecordList on the parsed document.

#include "json_read.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <optional>

namespace ostrel {

// Thrown by the byte reader on what it leaves to QJsonDocument.
struct JsonBytesUnhandled
{};

// A cursor over the bytes of one answer: validates as it goes and hands out the spans of values.
class JsonByteCursor
{
public:
    explicit JsonByteCursor(QByteArrayView bytes);

    // Skips JSON white space; the byte there, or 0 at the end.
    char peek();
    void expect(char c);
    [[nodiscard]] bool atEnd();
    [[nodiscard]] qsizetype position() const { return m_at; }
    [[nodiscard]] const char* data() const { return m_begin; }

    // A string at the cursor: its content's span (quotes excluded), and whether it holds escapes.
    struct Text
    {
        qsizetype begin = 0;
        qsizetype end = 0;
        bool escaped = false;
        bool ascii = true;
    };
    Text text();
    // Skips one value of any kind, checking it; `depth` counts the lists and objects around it.
    void skipValue(int depth);
    // A whole number in qint64 with no fraction or exponent.
    qint64 integer();
    bool flag();
    void null();

    [[nodiscard]] QString decode(const Text& t) const;

private:
    const char* m_begin;
    qsizetype m_size;
    qsizetype m_at = 0;
};

// One object's members, each value's kind and span recorded, texts decoded when asked for.
class JsonBytesObject
{
public:
    // Reads the object at the cursor (which must be at its '{').
    JsonBytesObject(JsonByteCursor& cursor, int depth);

    [[nodiscard]] QString requireText(QAnyStringView key);
    [[nodiscard]] QString optText(QAnyStringView key, const QString& fallback = {});
    [[nodiscard]] qint64 optInt(QAnyStringView key, qint64 fallback = 0);
    [[nodiscard]] bool optBool(QAnyStringView key, bool fallback = false);
    [[nodiscard]] QStringList optTextList(QAnyStringView key);
    [[nodiscard]] std::optional<QString> maybeText(QAnyStringView key);
    [[nodiscard]] QJsonArray optList(QAnyStringView key);

    template <typename Record> [[nodiscard]] QList<Record> optRecordList(QAnyStringView key);

private:
    struct Member
    {
        qsizetype keyBegin;
        qsizetype keySize;
        qsizetype valueBegin;
        qsizetype valueEnd;
        char kind; // '"', 'n' (number), 't', 'f', 'z' (null), '[', '{'
        JsonByteCursor::Text text;
    };
    // The member under `key`, or null when missing or null; a repeated key is left to the fallback.
    const Member* find(QAnyStringView key) const;
    [[nodiscard]] JsonByteCursor sub(const Member& m) const;

    JsonByteCursor& m_cursor;
    int m_depth;
    QVarLengthArray<Member, 16> m_members;
};

namespace jsonbytes {

// Reads the array at the cursor as records, or gives up.
template <typename Record> QList<Record> recordList(JsonByteCursor& cursor, int depth)
{
    QList<Record> out;
    cursor.expect('[');
    if (cursor.peek() == ']') {
        cursor.expect(']');
        return out;
    }
    for (;;) {
        if (cursor.peek() != '{')
            throw JsonBytesUnhandled{};
        JsonBytesObject item(cursor, depth + 1);
        out.append(Record::readFrom(item));
        const char next = cursor.peek();
        if (next == ']') {
            cursor.expect(']');
            return out;
        }
        cursor.expect(',');
    }
}

// The list of records under `key` of the answer's object, read from the bytes in one pass. With
// `flag`, the top-level member `flagKey` is read as a flag into it (false when missing; any other
// type, null included, gives up); `*flag` is written only when the whole answer was read.
template <typename Record>
QList<Record> answerList(QByteArrayView bytes, QByteArrayView key, QByteArrayView flagKey = {},
                         bool* flag = nullptr)
{
    JsonByteCursor cursor(bytes);
    cursor.expect('{');
    std::optional<QList<Record>> found;
    std::optional<bool> flagFound;
    if (cursor.peek() != '}') {
        for (;;) {
            const JsonByteCursor::Text name = cursor.text();
            cursor.expect(':');
            const QByteArrayView nameBytes(cursor.data() + name.begin, name.end - name.begin);
            if (name.escaped || !name.ascii)
                throw JsonBytesUnhandled{};
            if (nameBytes == key) {
                if (found)
                    throw JsonBytesUnhandled{};
                if (cursor.peek() != '[')
                    throw JsonBytesUnhandled{};
                found = recordList<Record>(cursor, 1);
            } else if (flag && nameBytes == flagKey) {
                if (flagFound)
                    throw JsonBytesUnhandled{};
                flagFound = cursor.flag();
            } else {
                cursor.skipValue(1);
            }
            if (cursor.peek() == '}')
                break;
            cursor.expect(',');
        }
    }
    cursor.expect('}');
    if (!cursor.atEnd() || !found)
        throw JsonBytesUnhandled{};
    if (flag)
        *flag = flagFound.value_or(false);
    return std::move(*found);
}

} // namespace jsonbytes

template <typename Record> QList<Record> JsonBytesObject::optRecordList(QAnyStringView key)
{
    const Member* m = find(key);
    if (!m)
        return {};
    if (m->kind != '[')
        throw JsonBytesUnhandled{};
    JsonByteCursor inner = sub(*m);
    return jsonbytes::recordList<Record>(inner, m_depth + 1);
}

// The records under `key` of the answer in `bytes`: the same list, or the same DecodeError, as
// requireRecordList on QJsonDocument::fromJson(bytes).object().
template <typename Record> [[nodiscard]] QList<Record> decodeRecordList(QByteArrayView bytes, const char* key)
{
    try {
        return jsonbytes::answerList<Record>(bytes, QByteArrayView(key));
    } catch (const JsonBytesUnhandled&) {
    }
    return requireRecordList<Record>(
        QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), bytes.size())).object(), key);
}

} // namespace ostrel
