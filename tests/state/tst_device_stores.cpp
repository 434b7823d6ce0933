// The three device files: where they live, what they hold, and how damaged or missing files read.

#include "device_color_mode.h"
#include "device_sidebar_width.h"
#include "device_storage.h"
#include "device_workspace_theme.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace ostrel;

namespace {

// Writes the bytes without going through a store, so a test can set up content that a store would
// not produce. WriteOnly truncates an existing file, and the QFile destructor flushes and closes
// it before the caller goes on.
void writeRaw(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Returns an empty array for a file that cannot be opened, so a missing file and an empty one look
// alike to the caller.
QByteArray readRaw(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Restores an environment variable when the test ends.
class EnvGuard
{
public:
    explicit EnvGuard(const char* name)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_value(qgetenv(name))
    {}
    // Runs on an early return as well, so a failed QCOMPARE does not leave the changed environment
    // to the tests that follow.
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    // The pointer is kept without copying the text, so the name must outlive the guard; the tests
    // pass string literals.
    const char* m_name;
    bool m_had;
    QByteArray m_value;
};

} // namespace

// The tests use temporary directories and check the stores from both sides: through read(), and by
// looking at the raw files. Writes go through a queue, so device::waitForWrites() comes before a
// look at the directory that would otherwise race with them.
class TstDeviceStores : public QObject
{
    Q_OBJECT
private slots:
    void deviceDir_data();
    void deviceDir();
    void filesLandUnderHome();
    void colorModeRoundTrip();
    void damagedFilesReadAsNothing_data();
    void damagedFilesReadAsNothing();
    void sidebarWidthKeepsFraction_data();
    void sidebarWidthKeepsFraction();
    void themesKeepOtherMembers();
    void themesFileHoldingListIsReplaced();
    void quickWritesLandInOrder();
    void readingNeverCreatesDirectory();
    void unwritableDirectoryIsQuiet();
};

// A null QByteArray() stands for an unset variable and QByteArray("") for one that is set but
// empty. Both are treated alike: an empty device directory falls through to the home directory,
// and an empty home falls through to ".".
void TstDeviceStores::deviceDir_data()
{
    QTest::addColumn<QByteArray>("deviceDir");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("expected");
    QTest::newRow("device dir wins") << QByteArray("/tmp/dev") << QByteArray("/Users/member") << "/tmp/dev";
    QTest::newRow("empty device dir falls back to home")
        << QByteArray("") << QByteArray("/Users/member")
        << "/Users/member/Library/Application Support/OSTREL";
    QTest::newRow("unset device dir")
        << QByteArray() << QByteArray("/Users/member") << "/Users/member/Library/Application Support/OSTREL";
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << ".";
    QTest::newRow("empty home") << QByteArray() << QByteArray("") << ".";
}

void TstDeviceStores::deviceDir()
{
    QFETCH(QByteArray, deviceDir);
    QFETCH(QByteArray, home);
    QFETCH(QString, expected);
    // Both guards must exist before the first change below, since they record the values to
    // restore.
    EnvGuard g1("OSTREL_DEVICE_DIR");
    EnvGuard g2("HOME");
    if (deviceDir.isNull())
        qunsetenv("OSTREL_DEVICE_DIR");
    else
        qputenv("OSTREL_DEVICE_DIR", deviceDir);
    if (home.isNull())
        qunsetenv("HOME");
    else
        qputenv("HOME", home);
    // The rows run in one process with different environments, so the directory has to be worked
    // out on each call and not remembered from the first.
    QCOMPARE(deviceStorageDir(), expected);
}

void TstDeviceStores::filesLandUnderHome()
{
    QTemporaryDir tmp;
    EnvGuard g1("OSTREL_DEVICE_DIR");
    EnvGuard g2("HOME");
    qunsetenv("OSTREL_DEVICE_DIR");
    qputenv("HOME", tmp.path().toUtf8());
    // Must follow the environment changes, because the path is taken from HOME at this moment. The
    // directories below the temporary home do not exist yet; the writes create them.
    const QString dir = deviceStorageDir();
    FileColorModeStore(dir).write(OstrelMode::dark);
    FileWorkspaceThemeStore(dir).write(ThemeKey{"U1", "T1"}, OstrelWorkspaceTheme::aubergineLight);
    FileSidebarWidthStore(dir).write(300);
    device::waitForWrites();
    const QDir expected(tmp.path() + "/Library/Application Support/OSTREL");
    // entryList() sorts by name, hence the alphabetical order here. An exact match also shows that
    // nothing else was left in the directory.
    QCOMPARE(QDir(expected).entryList(QDir::Files),
             (QStringList{"color_mode.json", "sidebar_width.json", "workspace_themes.json"}));
}

void TstDeviceStores::colorModeRoundTrip()
{
    QTemporaryDir tmp;
    FileColorModeStore store(tmp.path());
    // A file that does not exist yet reads as "nothing stored", not as a default mode; choosing a
    // default is left to the caller.
    QCOMPARE(store.read(), std::nullopt);
    for (const OstrelMode m : {OstrelMode::dark, OstrelMode::aubergineLight, OstrelMode::aubergineDark}) {
        store.write(m);
        QCOMPARE(store.read(), m);
    }
    // The last mode of the loop is what remains. Comparing the raw bytes pins the file format: one
    // key, no spaces and no final newline.
    QCOMPARE(readRaw(store.path()), QByteArray(R"({"color_mode":"aubergineDark"})"));
}

// Each row damages one file, in its syntax, its outer type, the type of the value or the value
// itself. The last two themes rows use the real key form, a JSON array written out as text, so it
// is the value that gets them rejected.
void TstDeviceStores::damagedFilesReadAsNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("mode: bad json") << "color_mode.json" << QByteArray(R"({"color_mode": "dark")");
    QTest::newRow("mode: a list") << "color_mode.json" << QByteArray(R"(["dark"])");
    QTest::newRow("mode: a number") << "color_mode.json" << QByteArray(R"({"color_mode": 2})");
    QTest::newRow("mode: unknown name") << "color_mode.json" << QByteArray(R"({"color_mode": "Dark"})");
    QTest::newRow("width: a string") << "sidebar_width.json" << QByteArray(R"({"sidebar_width": "300"})");
    QTest::newRow("width: a list") << "sidebar_width.json" << QByteArray(R"([300])");
    QTest::newRow("width: null") << "sidebar_width.json" << QByteArray(R"({"sidebar_width": null})");
    QTest::newRow("width: empty file") << "sidebar_width.json" << QByteArray();
    QTest::newRow("themes: bad json") << "workspace_themes.json" << QByteArray(R"({"[\"U1\",\"T1\"]": )");
    QTest::newRow("themes: a list") << "workspace_themes.json" << QByteArray(R"([["U1","T1"]])");
    QTest::newRow("themes: a number") << "workspace_themes.json" << QByteArray(R"({"[\"U1\",\"T1\"]": 1})");
    // aubergineDark is a valid colour mode but not a workspace theme, so a name that is right in
    // one file is unknown in the other.
    QTest::newRow("themes: unknown") << "workspace_themes.json"
                                     << QByteArray(R"({"[\"U1\",\"T1\"]": "aubergineDark"})");
}

void TstDeviceStores::damagedFilesReadAsNothing()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QTemporaryDir tmp;
    writeRaw(tmp.filePath(file), content);
    // All three stores are read in each row. One of them meets the damaged file and the other two
    // meet a missing one, and both cases must give nothing.
    QCOMPARE(FileColorModeStore(tmp.path()).read(), std::nullopt);
    QCOMPARE(FileSidebarWidthStore(tmp.path()).read(), std::nullopt);
    QCOMPARE(FileWorkspaceThemeStore(tmp.path()).read(ThemeKey{"U1", "T1"}), std::nullopt);
}

void TstDeviceStores::sidebarWidthKeepsFraction_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<QByteArray>("expected");
    // The file says 300.0, not 300. QJsonDocument writes whole doubles without a fraction, so this
    // format cannot come from its plain output and has to be kept on purpose.
    QTest::newRow("whole") << 300.0 << QByteArray(R"({"sidebar_width":300.0})");
    QTest::newRow("fraction") << 372.8 << QByteArray(R"({"sidebar_width":372.8})");
    QTest::newRow("small") << 180.0 << QByteArray(R"({"sidebar_width":180.0})");
}

void TstDeviceStores::sidebarWidthKeepsFraction()
{
    QFETCH(double, width);
    QFETCH(QByteArray, expected);
    QTemporaryDir tmp;
    FileSidebarWidthStore store(tmp.path());
    store.write(width);
    QCOMPARE(store.read(), width);
    QCOMPARE(readRaw(store.path()), expected);
}

void TstDeviceStores::themesKeepOtherMembers()
{
    QTemporaryDir tmp;
    FileWorkspaceThemeStore store(tmp.path());
    // All keys share one file, so each write has to read the existing map, set its own entry and
    // put the rest back. Losing that step would leave the last key alone.
    store.write(ThemeKey{"U1", "T1"}, OstrelWorkspaceTheme::aubergineLight);
    store.write(ThemeKey{"U2", ""}, OstrelWorkspaceTheme::aubergine);
    store.write(ThemeKey{"U1", "T2"}, OstrelWorkspaceTheme::aubergine);
    QCOMPARE(store.read(ThemeKey{"U1", "T1"}), OstrelWorkspaceTheme::aubergineLight);
    QCOMPARE(store.read(ThemeKey{"U2", ""}), OstrelWorkspaceTheme::aubergine);
    // A key without an entry gives nothing, even though the file exists and is valid.
    QCOMPARE(store.read(ThemeKey{"U3", "T1"}), std::nullopt);
    const QJsonObject map = QJsonDocument::fromJson(readRaw(store.path())).object();
    // QJsonObject returns its keys sorted, so the list does not follow the order of the writes: U2
    // was written second and comes last.
    QCOMPARE(map.keys(), (QStringList{R"(["U1","T1"])", R"(["U1","T2"])", R"(["U2",""])"}));
}

void TstDeviceStores::themesFileHoldingListIsReplaced()
{
    QTemporaryDir tmp;
    FileWorkspaceThemeStore store(tmp.path());
    // The content is valid JSON but holds no map to add an entry to. The write starts a new map,
    // and the list is gone afterwards.
    writeRaw(store.path(), R"(["junk"])");
    store.write(ThemeKey{"U1", "T1"}, OstrelWorkspaceTheme::aubergineLight);
    device::waitForWrites();
    QCOMPARE(QJsonDocument::fromJson(readRaw(store.path())).object(),
             (QJsonObject{{R"(["U1","T1"])", "aubergineLight"}}));
}

// Many quick changes, queued back to back: the file ends with the last of them, every member's
// entry survives, and no temporary file is left behind.
void TstDeviceStores::quickWritesLandInOrder()
{
    QTemporaryDir tmp;
    FileColorModeStore modes(tmp.path());
    FileWorkspaceThemeStore themes(tmp.path());
    FileSidebarWidthStore widths(tmp.path());
    for (int i = 0; i < 200; ++i) {
        modes.write(i % 2 ? OstrelMode::dark : OstrelMode::aubergineLight);
        // A new key on each turn. If a write started from an outdated copy of the map, entries
        // would go missing and the count below would fall short of 200.
        themes.write(ThemeKey{QString("U%1").arg(i), "T"}, OstrelWorkspaceTheme::aubergineLight);
        widths.write(180 + i);
    }
    device::waitForWrites();
    // The last turn has i = 199, which is odd and so selects dark; its width is 180 + 199 = 379.
    QCOMPARE(modes.read(), OstrelMode::dark);
    QCOMPARE(widths.read(), 379.0);
    QCOMPARE(QJsonDocument::fromJson(readRaw(themes.path())).object().size(), 200);
    // Hidden files are listed too, so a leftover temporary file whose name starts with a dot would
    // also raise the count above 3.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

void TstDeviceStores::readingNeverCreatesDirectory()
{
    QTemporaryDir tmp;
    // Two levels are missing, so the write further down has to create the whole path and not just
    // the last directory.
    const QString dir = tmp.filePath("not/yet");
    QCOMPARE(FileColorModeStore(dir).read(), std::nullopt);
    QCOMPARE(FileSidebarWidthStore(dir).read(), std::nullopt);
    QCOMPARE(FileWorkspaceThemeStore(dir).read(ThemeKey{"U1", ""}), std::nullopt);
    // Looking for a setting must leave no trace on disk; the directory appears with the first
    // write.
    QVERIFY(!QDir(dir).exists());
    FileSidebarWidthStore(dir).write(200);
    QCOMPARE(FileSidebarWidthStore(dir).read(), 200.0);
}

void TstDeviceStores::unwritableDirectoryIsQuiet()
{
    QTemporaryDir tmp;
    // A plain file where the directory should be: every write fails, nothing is raised.
    writeRaw(tmp.filePath("blocked"), "x");
    const QString dir = tmp.filePath("blocked");
    FileColorModeStore(dir).write(OstrelMode::dark);
    FileWorkspaceThemeStore(dir).write(ThemeKey{"U1", ""}, OstrelWorkspaceTheme::aubergineLight);
    FileSidebarWidthStore(dir).write(300);
    // The writes fail in the queue, so the test waits for them to have been tried before it looks
    // at the result.
    device::waitForWrites();
    QCOMPARE(FileColorModeStore(dir).read(), std::nullopt);
    // The file that stands in the way keeps its content: a failed write must not replace or empty
    // it to make room for the directory.
    QCOMPARE(readRaw(tmp.filePath("blocked")), QByteArray("x"));
}

OSTREL_TEST_MAIN(TstDeviceStores)
#include "tst_device_stores.moc"
