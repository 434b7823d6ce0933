// Writes the emoji tables the client compiles in, so none of it is hand-typed: the shortcode names
// from a JSON object of shortcode name to emoji, and from the Unicode emoji test file and the CLDR
// English annotations (and the derived ones for flags, keycaps and toned forms) every emoji's group,
// its five skin-tone forms where it has them, and its keywords.
// Usage: emoji_table_gen NAMES.json EMOJI-TEST.txt ANNOTATIONS.xml DERIVED.xml OUTPUT.cpp

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

int fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "emoji_table_gen: %s: %s\n", what, qPrintable(detail));
    return 1;
}

// Every byte as a hex escape, so no following character can extend an escape.
QByteArray escaped(const QByteArray& utf8)
{
    QByteArray out;
    for (const char c : utf8)
        out += "\\x" + QByteArray::number(quint8(c), 16).rightJustified(2, '0');
    return out;
}

// The form both files can be matched on: without the emoji presentation selector.
QString bare(QString glyph)
{
    return glyph.remove(QChar(0xFE0F));
}

struct Emoji
{
    QString glyph;
    int group = 0;
    QStringList tones; // light, medium-light, medium, medium-dark, dark; empty or all five
    QString keywords;
};

// The tone names the emoji test file appends after the emoji's own name, lightest first.
const QStringList& toneNames()
{
    static const QStringList names{QStringLiteral("light skin tone"),
                                   QStringLiteral("medium-light skin tone"),
                                   QStringLiteral("medium skin tone"),
                                   QStringLiteral("medium-dark skin tone"), QStringLiteral("dark skin tone")};
    return names;
}

// Reads the fully-qualified emoji of the test file in its order, its groups (the skin-tone
// "Component" group left out) and the single-tone forms of each.
bool readEmojiTest(const QString& path, QStringList& groups, QList<Emoji>& emoji)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QHash<QString, qsizetype> byName;
    bool skipGroup = false;
    static const QRegularExpression lineRe(
        QStringLiteral("^([0-9A-F ]+?)\\s*;\\s*fully-qualified\\s*#\\s*\\S+\\s+E[0-9.]+\\s+(.+)$"));
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QStringLiteral("# group: "))) {
            const QString group = line.mid(9).trimmed();
            skipGroup = group == QStringLiteral("Component");
            if (!skipGroup)
                groups.append(group);
            continue;
        }
        const QRegularExpressionMatch m = lineRe.match(line);
        if (!m.hasMatch() || skipGroup || groups.isEmpty())
            continue;
        QString glyph;
        for (const QString& hex : m.captured(1).split(u' ', Qt::SkipEmptyParts)) {
            const char32_t cp = hex.toUInt(nullptr, 16);
            glyph += QString::fromUcs4(&cp, 1);
        }
        const QString name = m.captured(2);
        if (name.contains(QStringLiteral("skin tone"))) {
            // A single-tone form joins its emoji; forms of two tones are not offered.
            const qsizetype colon = name.lastIndexOf(QStringLiteral(": "));
            const int tone = colon > 0 ? static_cast<int>(toneNames().indexOf(name.mid(colon + 2))) : -1;
            const auto base = tone >= 0 ? byName.constFind(name.left(colon)) : byName.cend();
            if (base != byName.cend() && emoji[*base].tones.size() == tone)
                emoji[*base].tones.append(glyph);
            continue;
        }
        byName.insert(name, emoji.size());
        emoji.append({glyph, static_cast<int>(groups.size() - 1), {}, {}});
    }
    for (Emoji& e : emoji) {
        if (e.tones.size() != toneNames().size())
            e.tones.clear();
    }
    return true;
}

// Adds the keyword annotations ("bowl | noodle | ramen | steaming") of a CLDR annotations file, by
// bare glyph.
bool readAnnotations(const QString& path, QHash<QString, QString>& keywords)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("annotation"))
            continue;
        // The keywords, and the spoken name ("flag: France") as one more.
        const QString glyph = bare(xml.attributes().value(QStringLiteral("cp")).toString());
        QStringList words = keywords.value(glyph).split(u'|', Qt::SkipEmptyParts);
        for (const QString& word : xml.readElementText().split(u'|', Qt::SkipEmptyParts)) {
            const QString keyword = word.trimmed().toLower();
            if (!keyword.isEmpty() && !words.contains(keyword))
                words.append(keyword);
        }
        keywords.insert(glyph, words.join(u'|'));
    }
    return !xml.hasError();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6)
        return fail("usage",
                    QStringLiteral(
                        "emoji_table_gen NAMES.json EMOJI-TEST.txt ANNOTATIONS.xml DERIVED.xml OUTPUT.cpp"));
    const QString inputPath = QString::fromLocal8Bit(argv[1]);
    QFile input(inputPath);
    if (!input.open(QIODevice::ReadOnly))
        return fail("cannot read", inputPath);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(input.readAll(), &error);
    if (!doc.isObject())
        return fail("not a JSON object", inputPath + QStringLiteral(": ") + error.errorString());

    // The names the markup can match between colons; anything else could never be typed.
    static const QRegularExpression nameRe(QStringLiteral("^[a-z0-9_+\\-]+$"));
    const QJsonObject names = doc.object();
    QByteArray rows;
    int count = 0;
    // QJsonObject keeps its keys sorted, so the table comes out sorted by name.
    for (auto it = names.begin(); it != names.end(); ++it) {
        const QString glyph = it.value().toString();
        if (!nameRe.match(it.key()).hasMatch() || glyph.isEmpty())
            continue;
        rows += "    {\"" + it.key().toUtf8() + "\", \"" + escaped(glyph.toUtf8()) + "\"},\n";
        ++count;
    }
    if (count < 1000)
        return fail("too few emoji names", inputPath + QStringLiteral(" gives ") + QString::number(count));

    const QString testPath = QString::fromLocal8Bit(argv[2]);
    QStringList groups;
    QList<Emoji> emoji;
    if (!readEmojiTest(testPath, groups, emoji))
        return fail("cannot read", testPath);
    if (groups.size() < 8 || emoji.size() < 1000)
        return fail("too few emoji groups or emoji", testPath);
    const QString annotationsPath = QString::fromLocal8Bit(argv[3]);
    QHash<QString, QString> keywords;
    const QString derivedPath = QString::fromLocal8Bit(argv[4]);
    if (!readAnnotations(annotationsPath, keywords) || keywords.size() < 1000)
        return fail("cannot read enough keyword annotations", annotationsPath);
    if (!readAnnotations(derivedPath, keywords))
        return fail("cannot read the derived keyword annotations", derivedPath);

    QByteArray groupRows;
    for (const QString& group : groups)
        groupRows += "    \"" + group.toUtf8() + "\",\n";
    QByteArray infoRows;
    for (const Emoji& e : emoji) {
        infoRows += "    {\"" + escaped(e.glyph.toUtf8()) + "\", " + QByteArray::number(e.group) + ", \"" +
                    escaped(e.tones.join(u' ').toUtf8()) + "\", \"" +
                    escaped(keywords.value(bare(e.glyph)).toUtf8()) + "\"},\n";
    }

    QSaveFile output(QString::fromLocal8Bit(argv[5]));
    if (!output.open(QIODevice::WriteOnly))
        return fail("cannot write", output.fileName());
    output.write("// Generated by emoji_table_gen from " + inputPath.toUtf8() + ", " + testPath.toUtf8() +
                 ", " + annotationsPath.toUtf8() + " and " + derivedPath.toUtf8() +
                 "; do not edit.\n"
                 "#include \"emoji_name_data.h\"\n\n"
                 "namespace ostrel {\n\n"
                 "const EmojiNameRow kEmojiNameRows[] = {\n" +
                 rows +
                 "};\n"
                 "const int kEmojiNameRowCount = " +
                 QByteArray::number(count) +
                 ";\n\n"
                 "const char* const kEmojiGroupNames[] = {\n" +
                 groupRows + "};\nconst int kEmojiGroupCount = " + QByteArray::number(groups.size()) +
                 ";\n\n"
                 "const EmojiInfoRow kEmojiInfoRows[] = {\n" +
                 infoRows + "};\nconst int kEmojiInfoRowCount = " + QByteArray::number(emoji.size()) +
                 ";\n\n} // namespace ostrel\n");
    if (!output.commit())
        return fail("cannot write", output.fileName());
    return 0;
}
