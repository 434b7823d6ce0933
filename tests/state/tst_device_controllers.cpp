// The colour-mode, workspace-theme and sidebar-width controllers and the emoji skin tone over
// their device stores.

#include "device_color_mode.h"
#include "device_sidebar_width.h"
#include "device_storage.h"
#include "device_workspace_theme.h"
#include "emoji_tone_setting.h"
#include "sidebar_width.h"
#include "sidebar_width_controller.h"
#include "support/test_main.h"
#include "theme_controller.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <limits>

using namespace ostrel;

// Checks the device-kept display settings: the controllers hold a value in memory, read and write
// it through file stores, and signal when the shown value changes. Colour mode feeds the workspace
// theme controller, which combines it with the member's theme into one palette; sidebar width
// passes through a clamp that depends on the viewport. Cases that touch files use a fresh
// temporary directory, and a second store or setting opened on the same path stands in for the
// next start. Signal counts matter as much as values, so the place where a spy is attached is part
// of each such test.
Q_DECLARE_METATYPE(OstrelMode)
Q_DECLARE_METATYPE(OstrelWorkspaceTheme)
Q_DECLARE_METATYPE(OstrelPalette)
Q_DECLARE_METATYPE(std::optional<double>)

class TstDeviceControllers : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name plus `_data` and runs it once per row, so
    // the two names must change together.
    void defaultMode_data();
    void defaultMode();
    void paletteSelection_data();
    void paletteSelection();
    void storedModeWinsAfterLoad();
    void setModeWritesAndNotifiesOnce();
    void workspaceThemePerMember();
    void setThemeBeforeSignInDoesNothing();
    void modeRoundTripKeepsWorkspaceTheme();
    void clamp_data();
    void clamp();
    void storedWidthLoadsClampedFileKeepsValue();
    void nudgeStopsAtMinimum();
    void damagedWidthFileKeepsDefault();
    void skinToneIsKeptOnTheDevice();
};

void TstDeviceControllers::defaultMode_data()
{
    QTest::addColumn<QString>("env");
    QTest::addColumn<OstrelMode>("expected");
    QTest::newRow("dark") << "dark" << OstrelMode::dark;
    // The short name "light" and the full "aubergineLight" give the same mode; matching is exact,
    // so "Dark" falls through to aubergineDark.
    QTest::newRow("light") << "light" << OstrelMode::aubergineLight;
    QTest::newRow("aubergineLight") << "aubergineLight" << OstrelMode::aubergineLight;
    QTest::newRow("wrong case") << "Dark" << OstrelMode::aubergineDark;
    QTest::newRow("empty") << "" << OstrelMode::aubergineDark;
    QTest::newRow("other") << "aubergineDark " << OstrelMode::aubergineDark;
}

void TstDeviceControllers::defaultMode()
{
    QFETCH(QString, env);
    QFETCH(OstrelMode, expected);
    // A null result means the variable was unset, which differs from set but empty; the test's end
    // puts a value back only in the first case's opposite, so later tests see the environment they
    // started with.
    const QByteArray old = qgetenv("OSTREL_THEME");
    qputenv("OSTREL_THEME", env.toUtf8());
    QCOMPARE(defaultModeFromEnv(), expected);
    qunsetenv("OSTREL_THEME");
    QCOMPARE(defaultModeFromEnv(), OstrelMode::aubergineDark);
    if (!old.isNull())
        qputenv("OSTREL_THEME", old);
}

void TstDeviceControllers::paletteSelection_data()
{
    QTest::addColumn<OstrelMode>("mode");
    QTest::addColumn<OstrelWorkspaceTheme>("theme");
    QTest::addColumn<OstrelPalette>("expected");
    // Dark mode decides the palette alone, whatever the workspace theme is. In the other two modes
    // the workspace theme decides: aubergine gives the aubergineDark palette even in light mode,
    // and the light theme gives aubergineLight even in aubergineDark mode.
    QTest::newRow("dark/aubergine") << OstrelMode::dark << OstrelWorkspaceTheme::aubergine
                                    << OstrelPalette::dark;
    QTest::newRow("dark/light") << OstrelMode::dark << OstrelWorkspaceTheme::aubergineLight
                                << OstrelPalette::dark;
    QTest::newRow("light mode, aubergine theme")
        << OstrelMode::aubergineLight << OstrelWorkspaceTheme::aubergine << OstrelPalette::aubergineDark;
    QTest::newRow("light mode, light theme")
        << OstrelMode::aubergineLight << OstrelWorkspaceTheme::aubergineLight
        << OstrelPalette::aubergineLight;
    QTest::newRow("aubergineDark mode, light theme")
        << OstrelMode::aubergineDark << OstrelWorkspaceTheme::aubergineLight << OstrelPalette::aubergineLight;
}

void TstDeviceControllers::paletteSelection()
{
    QFETCH(OstrelMode, mode);
    QFETCH(OstrelWorkspaceTheme, theme);
    QFETCH(OstrelPalette, expected);
    QTemporaryDir tmp;
    ThemeController modes(mode);
    WorkspaceThemeController themes(&modes);
    themes.setStore(std::make_shared<FileWorkspaceThemeStore>(tmp.path()));
    // A member key has to be current before setTheme, which is ignored without one; the
    // light-theme rows would otherwise see the default aubergine.
    themes.switchTo(ThemeKey{"U1", "T1"});
    themes.setTheme(theme);
    QCOMPARE(themes.theme(), expected);
}

void TstDeviceControllers::storedModeWinsAfterLoad()
{
    QTemporaryDir tmp;
    // Written through a temporary store, so the controller below finds the mode on disk as if an
    // earlier run had left it.
    FileColorModeStore(tmp.path()).write(OstrelMode::aubergineDark);
    ThemeController modes(defaultModeFromName("dark"));
    WorkspaceThemeController themes(&modes);
    QCOMPARE(themes.theme(), OstrelPalette::dark);
    modes.setStore(std::make_shared<FileColorModeStore>(tmp.path()));
    // Attached after construction and setStore, so the single expected signal comes from load()
    // moving the palette from dark to aubergineDark.
    QSignalSpy themeSpy(&themes, &WorkspaceThemeController::changed);
    modes.load();
    QCOMPARE(modes.mode(), OstrelMode::aubergineDark);
    QCOMPARE(themes.theme(), OstrelPalette::aubergineDark);
    QCOMPARE(themeSpy.size(), 1);
    // A stored mode equal to the current one changes nothing.
    modes.load();
    QCOMPARE(themeSpy.size(), 1);
}

void TstDeviceControllers::setModeWritesAndNotifiesOnce()
{
    QTemporaryDir tmp;
    ThemeController modes(OstrelMode::aubergineDark);
    modes.setStore(std::make_shared<FileColorModeStore>(tmp.path()));
    QSignalSpy spy(&modes, &ThemeController::changed);
    modes.setMode(OstrelMode::aubergineDark);
    QCOMPARE(spy.size(), 0);
    modes.setMode(OstrelMode::dark);
    modes.setMode(OstrelMode::dark);
    QCOMPARE(spy.size(), 1);
    // Read through a separate store object, which shows that setMode passed the value on to the
    // device and not just to memory.
    QCOMPARE(FileColorModeStore(tmp.path()).read(), OstrelMode::dark);
}

void TstDeviceControllers::workspaceThemePerMember()
{
    QTemporaryDir tmp;
    ThemeController modes(OstrelMode::aubergineLight);
    WorkspaceThemeController themes(&modes);
    themes.setStore(std::make_shared<FileWorkspaceThemeStore>(tmp.path()));
    QSignalSpy spy(&themes, &WorkspaceThemeController::changed);
    themes.switchTo(ThemeKey{"U1", "T1"});
    themes.setTheme(OstrelWorkspaceTheme::aubergineLight);
    themes.switchTo(ThemeKey{"U2", "T1"});
    // U2 has nothing stored and gets the default aubergine; the light theme set for U1 must not
    // leak over, though both share T1.
    QCOMPARE(themes.workspaceTheme(), OstrelWorkspaceTheme::aubergine);
    QCOMPARE(themes.theme(), OstrelPalette::aubergineDark);
    themes.switchTo(ThemeKey{"U1", "T1"});
    QCOMPARE(themes.workspaceTheme(), OstrelWorkspaceTheme::aubergineLight);
    QCOMPARE(themes.theme(), OstrelPalette::aubergineLight);
    // One signal for each of the four calls since the spy: three switches and one setTheme. The
    // first switch counts too, although the theme stays aubergine.
    QCOMPARE(spy.size(), 4);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(themes.currentKey(), (ThemeKey{"U1", "T1"}));
}

void TstDeviceControllers::setThemeBeforeSignInDoesNothing()
{
    QTemporaryDir tmp;
    ThemeController modes(OstrelMode::aubergineLight);
    WorkspaceThemeController themes(&modes);
    themes.setStore(std::make_shared<FileWorkspaceThemeStore>(tmp.path()));
    QSignalSpy spy(&themes, &WorkspaceThemeController::changed);
    themes.setTheme(OstrelWorkspaceTheme::aubergineLight);
    QCOMPARE(themes.workspaceTheme(), OstrelWorkspaceTheme::aubergine);
    QCOMPARE(spy.size(), 0);
    // Drains pending writes first; otherwise a missing file could just mean that a write had not
    // landed yet.
    device::waitForWrites();
    QVERIFY(!QFile::exists(tmp.filePath("workspace_themes.json")));
}

void TstDeviceControllers::modeRoundTripKeepsWorkspaceTheme()
{
    QTemporaryDir tmp;
    ThemeController modes(OstrelMode::aubergineLight);
    WorkspaceThemeController themes(&modes);
    themes.setStore(std::make_shared<FileWorkspaceThemeStore>(tmp.path()));
    // An empty second part still makes a usable key: the theme set next is kept.
    themes.switchTo(ThemeKey{"U1", ""});
    themes.setTheme(OstrelWorkspaceTheme::aubergineLight);
    // Attached after setTheme, so the two signals are the mode's way to dark and back. Dark only
    // covers the workspace theme, which is why the light palette returns without being set again.
    QSignalSpy spy(&themes, &WorkspaceThemeController::changed);
    modes.setMode(OstrelMode::dark);
    QCOMPARE(themes.theme(), OstrelPalette::dark);
    QCOMPARE(themes.colorMode(), OstrelColorMode::dark);
    modes.setMode(OstrelMode::aubergineLight);
    QCOMPARE(themes.theme(), OstrelPalette::aubergineLight);
    QCOMPARE(spy.size(), 2);
}

void TstDeviceControllers::clamp_data()
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    QTest::addColumn<double>("width");
    QTest::addColumn<std::optional<double>>("viewport");
    QTest::addColumn<double>("expected");
    // A width that is not a number cannot be clamped, so it becomes the default 260.
    QTest::newRow("not a number") << nan << std::optional<double>() << 260.0;
    QTest::newRow("no viewport, above") << 900.0 << std::optional<double>() << 520.0;
    QTest::newRow("no viewport, below") << 10.0 << std::optional<double>() << 180.0;
    QTest::newRow("inside") << 300.0 << std::optional<double>(1400.0) << 300.0;
    // The upper bound is 40% of the viewport, at most 520: 932 * 0.4 = 372.8.
    QTest::newRow("window 1000") << 900.0 << std::optional<double>(932.0) << 372.8;
    // 332 * 0.4 = 132.8 lies below the minimum, so the bound itself is raised to 180 and the range
    // never turns inside out.
    QTest::newRow("window 400 raises bound to 180") << 300.0 << std::optional<double>(332.0) << 180.0;
    QTest::newRow("wide window caps at 520") << 900.0 << std::optional<double>(3000.0) << 520.0;
    QTest::newRow("infinite viewport") << 900.0 << std::optional<double>(inf) << 520.0;
    // A viewport that is not a finite number counts as no viewport, leaving the plain 180 to 520
    // range.
    QTest::newRow("nan viewport") << 900.0 << std::optional<double>(nan) << 520.0;
}

void TstDeviceControllers::clamp()
{
    QFETCH(double, width);
    QFETCH(std::optional<double>, viewport);
    QFETCH(double, expected);
    QCOMPARE(resolveSidebarWidth(width, viewport), expected);
}

void TstDeviceControllers::storedWidthLoadsClampedFileKeepsValue()
{
    QTemporaryDir tmp;
    FileSidebarWidthStore(tmp.path()).write(900);
    SidebarWidthController widths;
    widths.setStore(std::make_shared<FileSidebarWidthStore>(tmp.path()));
    QSignalSpy spy(&widths, &SidebarWidthController::changed);
    widths.load();
    QCOMPARE(widths.width(), 520.0);
    QCOMPARE(spy.size(), 1);
    // Narrowing the viewport lowers what width() reports without a signal, and the stored 900
    // stays untouched.
    widths.setViewport(1000.0 - 68);
    QCOMPARE(widths.width(), 372.8);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(FileSidebarWidthStore(tmp.path()).read(), 900.0);
    widths.commit();
    // commit() saves the width as bounded without the viewport, 520, not the 372.8 on show, so a
    // narrow window does not shrink the kept choice.
    QCOMPARE(FileSidebarWidthStore(tmp.path()).read(), 520.0);
}

void TstDeviceControllers::nudgeStopsAtMinimum()
{
    SidebarWidthController widths;
    widths.setViewport(1400.0);
    widths.setWidth(190);
    QSignalSpy spy(&widths, &SidebarWidthController::changed);
    // 190 - 16 = 174 is clamped to 180 and signals; the second nudge changes nothing and stays
    // silent.
    widths.nudge(-16);
    QCOMPARE(widths.width(), 180.0);
    widths.nudge(-16);
    QCOMPARE(widths.width(), 180.0);
    QCOMPARE(spy.size(), 1);
    widths.nudge(16);
    // 180 + 16: the part cut off at the minimum is not remembered, so the first step back takes
    // effect in full.
    QCOMPARE(widths.width(), 196.0);
}

void TstDeviceControllers::damagedWidthFileKeepsDefault()
{
    QTemporaryDir tmp;
    QFile f(tmp.filePath("sidebar_width.json"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The width is a JSON string, not a number. It is not converted: 260 stays and load() signals
    // nothing.
    f.write(R"({"sidebar_width": "300"})");
    f.close();
    SidebarWidthController widths;
    widths.setStore(std::make_shared<FileSidebarWidthStore>(tmp.path()));
    QSignalSpy spy(&widths, &SidebarWidthController::changed);
    widths.load();
    QCOMPARE(widths.width(), 260.0);
    QCOMPARE(spy.size(), 0);
}

void TstDeviceControllers::skinToneIsKeptOnTheDevice()
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("emoji_tone.json");
    {
        EmojiToneSetting setting;
        setting.setStoragePath(path); // no file yet: no tone
        QCOMPARE(setting.tone(), SkinTone::none);
        QSignalSpy spy(&setting, &EmojiToneSetting::toneChanged);
        setting.setTone(SkinTone::mediumDark);
        setting.setTone(SkinTone::mediumDark);
        QCOMPARE(spy.size(), 1);
        // The write must reach the file before the next setting reads it, and before the test
        // overwrites the file by hand further down.
        device::waitForWrites();
    }
    EmojiToneSetting next;
    // Attached before setStoragePath, because that call itself loads the file and signals the move
    // from none to mediumDark.
    QSignalSpy spy(&next, &EmojiToneSetting::toneChanged);
    next.setStoragePath(path);
    QCOMPARE(next.tone(), SkinTone::mediumDark);
    QCOMPARE(spy.size(), 1);

    // A tone the client does not know reads as none.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({"skin_tone": "Medium"})");
    f.close();
    EmojiToneSetting damaged;
    damaged.setStoragePath(path);
    QCOMPARE(damaged.tone(), SkinTone::none);
}

// The .moc include after this is needed because the Q_OBJECT class is defined in a .cpp file.
OSTREL_TEST_MAIN(TstDeviceControllers)
#include "tst_device_controllers.moc"
