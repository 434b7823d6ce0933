// What file cards, clip labels and transcripts show, derived from their records.

#include "canvas_unfurl.h"
#include "clip_transcript.h"
#include "kavro_file.h"
#include "support/test_main.h"

#include <QJsonArray>
#include <QTest>

using namespace ostrel;

// Checks the labels, icons and sizes that KavroFile, ClipTranscript and CanvasUnfurl derive from
// JSON. Qt Test runs the private slots in declaration order and, before a test, calls the slot of
// the same name ending in _data to fill its table; the test then runs once per row. Each table row
// holds the JSON and the expected results, and the test parses that JSON afresh, so no state
// passes between rows. unfurlTitle has no table and carries its two cases itself.
class TstFileLabels : public QObject
{
    Q_OBJECT
private slots:
    void fileCard_data();
    void fileCard();
    void thumbnail_data();
    void thumbnail();
    void transcript_data();
    void transcript();
    void unfurlTitle();
};

// The test table carries the enum through Qt's meta-type system, which this registers it with. The
// macro specialises a Qt template, so it has to stay at global scope.
Q_DECLARE_METATYPE(KavroFile::Icon)

void TstFileLabels::fileCard_data()
{
    // Rows must stream their values in this column order and with exactly these types. QFETCH
    // later finds a column by the name of its variable, so renaming one means renaming both.
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("tooLarge");
    QTest::addColumn<KavroFile::Icon>("icon");

    using I = KavroFile::Icon;
    // Leaves out the clip and preview keys, so a row that needs them adds them to the returned
    // object.
    const auto file = [](const char* name, const char* mime, qint64 size) {
        return QJsonObject{{"id", "F1"}, {"name", name}, {"mimetype", mime}, {"size", size}};
    };
    // 1023 and 1024 sit on either side of the switch from bytes to KB.
    QTest::newRow("1023 bytes") << file("a.txt", "text/plain", 1023) << "text/plain - 1023 B" << false
                                << I::document;
    QTest::newRow("1024 bytes") << file("a.txt", "text/plain", 1024) << "text/plain - 1 KB" << false
                                << I::document;
    QTest::newRow("1536 bytes round up")
        << file("a.png", "image/png", 1536) << "image/png - 2 KB" << false << I::image;
    // The unit follows the raw byte count, before rounding: 1048575 / 1024 is just under 1024 and
    // rounds to 1024 KB instead of moving on to 1.0 MB. The empty MIME type is shown as "file".
    QTest::newRow("one byte short of a megabyte")
        << file("a", "", 1048575) << "file - 1024 KB" << false << I::document;
    QTest::newRow("a megabyte") << file("a", "", 1048576) << "file - 1.0 MB" << false << I::document;
    // 2359296 / 1048576 is exactly 2.25, a tie that must go up to 2.3; formatting that rounds ties
    // to even would give 2.2.
    QTest::newRow("2.25 MB shows one decimal")
        << file("a", "", 2359296) << "file - 2.3 MB" << false << I::document;
    QTest::newRow("negative size") << file("a", "", -5) << "file - 0 B" << false << I::document;

    // At 10 bytes the flag cannot come from the size; here it goes with a PDF that lacks the
    // previewable key.
    QTest::newRow("capital PDF, not previewable")
        << file("report.PDF", "application/pdf", 10) << "application/pdf - 10 B" << true << I::document;
    QJsonObject previewable = file("report.docx", "", 10);
    previewable["previewable"] = true;
    QTest::newRow("previewable document") << previewable << "file - 10 B" << false << I::document;
    // This name has no dot before "pdf" and the next has nothing after its last dot, so neither
    // counts as a PDF by its name.
    QTest::newRow("named just pdf") << file("pdf", "", 10) << "file - 10 B" << false << I::document;
    QTest::newRow("ends in a dot") << file("report.pdf.", "", 10) << "file - 10 B" << false << I::document;

    // A .pdf name without the previewable key would suggest the flag, but being a clip overrides
    // it. 61499 ms rounds to 61 s, shown as 1:01.
    QJsonObject camera = file("c.pdf", "video/mp4", 10);
    camera["clip_kind"] = "camera";
    camera["duration_ms"] = 61499;
    QTest::newRow("camera clip never too large") << camera << "Camera clip - 1:01" << false << I::videoCamera;
    QJsonObject screen = file("s", "video/mp4", 10);
    screen["clip_kind"] = "screen";
    // 59.5 s must become 60 s before minutes are split off; rounding the seconds afterwards would
    // print 0:60.
    screen["duration_ms"] = 59500;
    QTest::newRow("screen recording rounds half up")
        << screen << "Screen recording - 1:00" << false << I::screenShare;
    QJsonObject zero = file("z", "audio/ogg", 10);
    zero["clip_kind"] = "voice";
    QTest::newRow("clip kind and no duration") << zero << "Audio clip - 0:00" << false << I::soundWave;
    // A duration alone makes the file a clip, even against an image name and MIME type.
    QJsonObject audio = file("a.png", "image/png", 10);
    audio["duration_ms"] = 5000;
    QTest::newRow("duration without a kind is audio")
        << audio << "Audio clip - 0:05" << false << I::soundWave;
    QJsonObject negative = file("n", "", 10);
    negative["clip_kind"] = "camera";
    negative["duration_ms"] = -4000;
    QTest::newRow("negative duration") << negative << "Camera clip - 0:00" << false << I::videoCamera;
}

void TstFileLabels::fileCard()
{
    QFETCH(QJsonObject, json);
    QFETCH(QString, detail);
    QFETCH(bool, tooLarge);
    QFETCH(KavroFile::Icon, icon);
    const KavroFile f = KavroFile::fromJson(json);
    // A failing QCOMPARE leaves the function, so a wrong label hides the flag and icon results of
    // the same row.
    QCOMPARE(f.detailLabel(), detail);
    QCOMPARE(f.isTooLargeToPreview(), tooLarge);
    QCOMPARE(f.icon(), icon);
}

void TstFileLabels::thumbnail_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QSize>("box");

    // An undefined side leaves its key out, which is a different input from a side that is present
    // but 0 or negative.
    const auto image = [](const char* mime, QJsonValue width, QJsonValue height) {
        QJsonObject o{{"id", "F1"}, {"name", "a"}, {"mimetype", mime}};
        if (!width.isUndefined())
            o.insert("image_width", width);
        if (!height.isUndefined())
            o.insert("image_height", height);
        return o;
    };
    const QJsonValue none(QJsonValue::Undefined);
    // The scale is the smaller of 360 / width and 240 / height: 360 / 1200 = 0.3 gives 360 x 120
    // here, and 240 / 900 gives 80 x 240 in the next row. Images already inside the box are not
    // enlarged.
    QTest::newRow("wide png") << image("image/png", 1200, 400) << true << QSize(360, 120);
    QTest::newRow("tall jpeg") << image("image/jpeg", 300, 900) << true << QSize(80, 240);
    QTest::newRow("small gif kept") << image("image/gif", 48, 30) << true << QSize(48, 30);
    QTest::newRow("exact box") << image("image/webp", 360, 240) << true << QSize(360, 240);
    // 3 * 360 / 20000 is about 0.05, which would round to a height of 0, so a side is held at 1 or
    // more.
    QTest::newRow("thin line keeps a pixel") << image("image/png", 20000, 3) << true << QSize(360, 1);
    // Without two positive sides there is no ratio to keep, and the full 360 x 240 box is used.
    QTest::newRow("no size") << image("image/png", none, none) << true << QSize(360, 240);
    QTest::newRow("one side only") << image("image/png", 500, none) << true << QSize(360, 240);
    QTest::newRow("zero side") << image("image/png", 500, 0) << true << QSize(360, 240);
    QTest::newRow("negative side") << image("image/png", -5, 40) << true << QSize(360, 240);
    // The size is still worked out when no thumbnail is shown, so callers must ask hasThumbnail
    // and not judge by the size.
    QTest::newRow("svg keeps the card") << image("image/svg+xml", 100, 100) << false << QSize(100, 100);
    QTest::newRow("bmp keeps the card") << image("image/bmp", 100, 100) << false << QSize(100, 100);
    QTest::newRow("pdf keeps the card") << image("application/pdf", none, none) << false << QSize(360, 240);
    QJsonObject clip = image("image/gif", 100, 100);
    clip.insert("clip_kind", "screen");
    QTest::newRow("a clip keeps the card") << clip << false << QSize(100, 100);
}

void TstFileLabels::thumbnail()
{
    QFETCH(QJsonObject, json);
    QFETCH(bool, shown);
    QFETCH(QSize, box);
    const KavroFile f = KavroFile::fromJson(json);
    QCOMPARE(f.hasThumbnail(), shown);
    QCOMPARE(f.thumbnailSize(), box);
}

void TstFileLabels::transcript_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("starts");

    const auto captions = [](std::initializer_list<qint64> starts) {
        QJsonArray out;
        for (qint64 s : starts)
            out.append(QJsonObject{{"start_ms", s}, {"text", "x"}});
        return out;
    };
    QTest::newRow("nothing") << QJsonObject{} << "No transcript" << QStringList{};
    // The summary depends on status and text, not on captions: this caption is parsed and labelled
    // although there is no transcript text to announce.
    QTest::newRow("complete but empty")
        << QJsonObject{{"transcription", QJsonObject{{"status", "complete"}}}, {"captions", captions({0})}}
        << "No transcript" << QStringList{"0:00"};
    QTest::newRow("pending with text")
        << QJsonObject{{"transcription", QJsonObject{{"status", "processing"}, {"text", "hi"}}}}
        << "No transcript" << QStringList{};
    QTest::newRow("no captions") << QJsonObject{{"transcription",
                                                 QJsonObject{{"status", "complete"}, {"text", "hi"}}}}
                                 << "Transcript" << QStringList{};
    // Pins the singular form. 61999 ms gives 1:01 because caption starts drop the fraction, unlike
    // clip durations, which round.
    QTest::newRow("one caption") << QJsonObject{{"transcription",
                                                 QJsonObject{{"status", "complete"}, {"text", "hi"}}},
                                                {"captions", captions({61999})}}
                                 << "Transcript - 1 caption" << QStringList{"1:01"};
    // 5999999 ms is 5999 whole seconds, or 99:59; minutes run past 59 without an hours part.
    QTest::newRow("captions, rounded down")
        << QJsonObject{{"transcription", QJsonObject{{"status", "complete"}, {"text", "hi"}}},
                       {"captions", captions({999, 600000, 5999999})}}
        << "Transcript - 3 captions" << QStringList{"0:00", "10:00", "99:59"};
}

void TstFileLabels::transcript()
{
    QFETCH(QJsonObject, json);
    QFETCH(QString, summary);
    QFETCH(QStringList, starts);
    const ClipTranscript t = ClipTranscript::fromJson(json);
    QCOMPARE(t.summary(), summary);
    QStringList actual;
    // Collecting the labels into one list lets a single comparison check their number, order and
    // text.
    for (const Caption& c : t.captions())
        actual << c.startLabel();
    QCOMPARE(actual, starts);
}

void TstFileLabels::unfurlTitle()
{
    // An empty title counts as no title, so the address stands in for it.
    QCOMPARE(CanvasUnfurl::fromJson({{"url", "https://x"}, {"title", ""}}).displayTitle(), "https://x");
    QCOMPARE(CanvasUnfurl::fromJson({{"url", "https://x"}, {"title", "X"}}).displayTitle(), "X");
}

OSTREL_TEST_MAIN(TstFileLabels)
#include "tst_file_labels.moc"
