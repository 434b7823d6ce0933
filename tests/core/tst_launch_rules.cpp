// Start-up rules that need no window: the command line and where the main window reopens.

#include "command_line.h"
#include "support/test_main.h"
#include "window_placement.h"

#include <QTest>

using namespace ostrel;
using Action = LaunchOptions::Action;

// Checks two start-up decisions as plain functions: parsing the command line into an action with
// its server URL, output and exit code, and choosing where the main window opens. Arguments,
// environment value, build default and screen rectangles are passed in, so nothing depends on the
// machine running the tests. The metatype declarations let actions and placements, including an
// absent one, be table cells. Each table row is then run by the slot that shares its name without
// _data.
Q_DECLARE_METATYPE(ostrel::LaunchOptions::Action)
Q_DECLARE_METATYPE(ostrel::WindowPlacement)
Q_DECLARE_METATYPE(std::optional<ostrel::WindowPlacement>)

class TstLaunchRules : public QObject
{
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
    void helpNamesTheServerChoices();
    void placement_data();
    void placement();
};

void TstLaunchRules::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("env");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("baseUrl");
    // A fragment the output must contain. An empty one matches any output, so those rows check
    // nothing about the wording.
    QTest::addColumn<QString>("outputHas");

    // Stands for an unset environment variable.
    const QString none;
    QTest::newRow("build default") << QStringList{} << none << Action::run << "http://127.0.0.1:8001"
                                   << "";
    // The trailing slash is dropped from the stored URL; port and scheme stay.
    QTest::newRow("environment") << QStringList{} << "https://chat.example:9443/" << Action::run
                                 << "https://chat.example:9443"
                                 << "";
    // Both sources are valid here, so only precedence can explain the result.
    QTest::newRow("option beats environment")
        << QStringList{"--server", "http://127.0.0.1:8112"} << "https://chat.example" << Action::run
        << "http://127.0.0.1:8112"
        << "";
    // Scheme and host are put in lower case, and the joined form works like the two-argument one.
    QTest::newRow("option with =") << QStringList{"--server=HTTP://Host.Example"} << none << Action::run
                                   << "http://host.example"
                                   << "";
    // Actions other than run leave the base URL empty, and commandLine() checks that too.
    QTest::newRow("version") << QStringList{"--version"} << none << Action::version << ""
                             << "OSTREL 1.2.3";
    QTest::newRow("help wins over a bad server")
        << QStringList{"--server", "ftp://x", "--help"} << none << Action::help << ""
        << "--server <URL>";

    // Each refusal names what is wrong, on stderr, with exit code 2.
    QTest::newRow("no scheme") << QStringList{"--server", "127.0.0.1:8112"} << none << Action::refuse << ""
                               << "http:// or https://";
    QTest::newRow("other scheme") << QStringList{"--server", "ws://host"} << none << Action::refuse << ""
                                  << "http:// or https://";
    // No wording is fixed here, but commandLine() still requires a refusal to say something.
    QTest::newRow("no host") << QStringList{"--server", "http://"} << none << Action::refuse << ""
                             << "";
    QTest::newRow("garbage") << QStringList{"--server", "http://exa mple"} << none << Action::refuse << ""
                             << "not a valid URL";
    // A real path is refused, whereas the lone slash in the environment row is accepted.
    QTest::newRow("path") << QStringList{"--server", "http://host/kavro"} << none << Action::refuse << ""
                          << "path";
    QTest::newRow("credentials") << QStringList{"--server", "https://me:pw@host"} << none << Action::refuse
                                 << ""
                                 << "user name or password";
    // The path here is just "/", so the complaint must be about the query.
    QTest::newRow("query") << QStringList{"--server", "http://host/?a=1"} << none << Action::refuse << ""
                           << "query";
    // An option given with an empty value is an error; it does not fall back to the default as an
    // empty environment value does.
    QTest::newRow("empty option") << QStringList{"--server", ""} << none << Action::refuse << ""
                                  << "empty";
    // The message names the variable, since the user typed no option that could be blamed.
    QTest::newRow("bad environment") << QStringList{} << "nonsense" << Action::refuse << ""
                                     << "(from OSTREL_SERVER_URL)";
    QTest::newRow("missing value") << QStringList{"--server"} << none << Action::refuse << ""
                                   << "Missing value after '--server'";
    QTest::newRow("unknown option") << QStringList{"--sever", "x"} << none << Action::refuse << ""
                                    << "sever";
    // A bare URL is not taken as the server; it has to follow --server.
    QTest::newRow("stray argument") << QStringList{"http://host"} << none << Action::refuse << ""
                                    << "unexpected argument 'http://host'";
}

void TstLaunchRules::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QString, env);
    QFETCH(Action, action);
    QFETCH(QString, baseUrl);
    QFETCH(QString, outputHas);

    // The parser expects the program name first, as in a real argument list, so it is put in front
    // of each row's arguments.
    const LaunchOptions got = parseLaunchOptions(
        QStringList{"ostrel"} + args, env, QStringLiteral("http://127.0.0.1:8001"), QStringLiteral("1.2.3"));
    QCOMPARE(got.action, action);
    QCOMPARE(got.baseUrl, baseUrl);
    QVERIFY2(got.output.contains(outputHas), qPrintable(got.output));
    // Only a refusal exits with 2; run, help and version all carry 0.
    QCOMPARE(got.exitCode, action == Action::refuse ? 2 : 0);
    if (action == Action::refuse)
        QVERIFY(!got.output.isEmpty());
}

void TstLaunchRules::helpNamesTheServerChoices()
{
    const LaunchOptions got = parseLaunchOptions({"ostrel", "-h"}, {}, QStringLiteral("http://b:1"), {});
    QCOMPARE(got.action, Action::help);
    QVERIFY(got.output.contains("OSTREL_SERVER_URL"));
    QVERIFY(got.output.contains("http://b:1"));
    QVERIFY(got.output.contains("--version"));
    QVERIFY2(got.output.startsWith("Usage: ostrel [options]"), qPrintable(got.output));
}

void TstLaunchRules::placement_data()
{
    QTest::addColumn<std::optional<WindowPlacement>>("saved");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<WindowPlacement>("expected");

    // Must equal the size passed in placement(), because the centred results are worked out from
    // it.
    const QSize def(1280, 800);
    const QRect wide(0, 0, 1920, 1080);
    // Begins at x 1920, where the first screen ends, so the two sit side by side.
    const QRect right(1920, 0, 1280, 1024);
    const QRect small(0, 0, 1024, 700);
    // The default size centred on the wide screen: (1920 - 1280) / 2 = 320 and (1080 - 800) / 2 =
    // 140.
    const QRect centredWide(320, 140, 1280, 800);

    QTest::newRow("nothing saved") << std::optional<WindowPlacement>() << QList<QRect>{wide}
                                   << WindowPlacement{centredWide, false};
    QTest::newRow("on the primary screen")
        << std::optional(WindowPlacement{{100, 50, 900, 600}, false}) << QList<QRect>{wide}
        << WindowPlacement{{100, 50, 900, 600}, false};
    // Spans x 2000 to 2800, wholly on the second screen. A maximised window keeps its normal
    // rectangle too.
    QTest::newRow("on the second screen, maximised")
        << std::optional(WindowPlacement{{2000, 100, 800, 600}, true}) << QList<QRect>{wide, right}
        << WindowPlacement{{2000, 100, 800, 600}, true};
    // No screen holds the saved rectangle now, so both position and size return to the default;
    // the window is not merely shifted into view.
    QTest::newRow("second screen gone") << std::optional(WindowPlacement{{2000, 100, 800, 600}, false})
                                        << QList<QRect>{wide} << WindowPlacement{centredWide, false};
    // Losing the position does not lose the maximised state.
    QTest::newRow("second screen gone, was maximised")
        << std::optional(WindowPlacement{{2000, 100, 800, 600}, true}) << QList<QRect>{wide}
        << WindowPlacement{centredWide, true};
    // Most of the window would be visible, but its top edge at y -30 would not, so it is centred
    // anew.
    QTest::newRow("title edge above the screen")
        << std::optional(WindowPlacement{{100, -30, 900, 600}, false}) << QList<QRect>{wide}
        << WindowPlacement{centredWide, false};
    // From x 1900 only 20 pixels fit on a 1920 wide screen. The next row leaves 120, which is
    // enough, and may then hang over the right side.
    QTest::newRow("only a sliver of the edge shows")
        << std::optional(WindowPlacement{{1900, 100, 900, 600}, false}) << QList<QRect>{wide}
        << WindowPlacement{centredWide, false};
    QTest::newRow("enough of the edge shows")
        << std::optional(WindowPlacement{{1800, 100, 900, 600}, false}) << QList<QRect>{wide}
        << WindowPlacement{{1800, 100, 900, 600}, false};
    // Width and height are each cut to the screen: 1800 to 1024 and 1000 to 700.
    QTest::newRow("bigger than the screen now")
        << std::optional(WindowPlacement{{0, 0, 1800, 1000}, false}) << QList<QRect>{small}
        << WindowPlacement{{0, 0, 1024, 700}, false};
    // Centring 1280 on a width of 1024 would give a negative x, so the default is also cut to fit.
    QTest::newRow("default bigger than the screen")
        << std::optional<WindowPlacement>() << QList<QRect>{small} << WindowPlacement{small, false};
    // An empty rectangle counts as nothing saved, so its maximised flag is dropped too, unlike
    // when a screen has gone.
    QTest::newRow("empty saved size") << std::optional(WindowPlacement{{100, 100, 0, 0}, true})
                                      << QList<QRect>{wide} << WindowPlacement{centredWide, false};
}

void TstLaunchRules::placement()
{
    QFETCH(std::optional<WindowPlacement>, saved);
    QFETCH(QList<QRect>, screens);
    QFETCH(WindowPlacement, expected);
    const WindowPlacement got = restoredWindowPlacement(saved, screens, QSize(1280, 800));
    // Comparing the fields one at a time makes a failure show which one differs.
    QCOMPARE(got.geometry, expected.geometry);
    QCOMPARE(got.maximized, expected.maximized);
}

OSTREL_TEST_MAIN(TstLaunchRules)
#include "tst_launch_rules.moc"
