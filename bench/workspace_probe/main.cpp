// The workspace benchmark's client: the OSTREL window exactly as the program builds it, signed in
// against the server given on the command line. Prints one "key=value" line per figure:
//   signin_to_frame_ms   from pressing Continue to the first fully painted workspace frame
//   sidebar_rows         lines in the sidebar list
//   sidebar_repaint_us_median / _p95   a full synchronous repaint of the sidebar list
// and with --idle, after 10 s without input:
//   pss_kb, rss_kb       proportional and resident set of this process
//   wakeups_per_s        context switches of all its threads per second over the next 20 s
//
// Usage: workspace_probe BASE_URL CODE [--idle]

#include "app_controllers.h"
#include "login/login_screen.h"
#include "shell/kavro_app.h"
#include "shell/workspace_screen.h"
#include "sidebar/sidebar_list.h"
#include "theme/fonts.h"
#include "theme/ostrel_style.h"
#include "theme/theme_scope.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace ostrel;

namespace {

long procValueKb(const QString& path, const QByteArray& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Voluntary and involuntary context switches of each thread of this process, by thread id. A
// thread that ends between two samples takes its count with it, so rates compare only threads
// alive at both.
std::map<QString, long long> contextSwitches()
{
    std::map<QString, long long> counts;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString status = tasks.filePath(tid) + QStringLiteral("/status");
        const long voluntary = procValueKb(status, "voluntary_ctxt_switches:");
        const long involuntary = procValueKb(status, "nonvoluntary_ctxt_switches:");
        if (voluntary >= 0 && involuntary >= 0)
            counts[tid] = voluntary + involuntary;
    }
    return counts;
}

// The switches between two samples, over the threads present in both.
long long switchesBetween(const std::map<QString, long long>& before,
                          const std::map<QString, long long>& after)
{
    long long total = 0;
    for (const auto& [tid, count] : after) {
        const auto it = before.find(tid);
        if (it != before.end())
            total += count - it->second;
    }
    return total;
}

// Notes the first paint of the workspace screen; the frame is complete once the event loop is back.
class FirstWorkspaceFrame : public QObject
{
public:
    explicit FirstWorkspaceFrame(std::function<void()> done)
        : m_done(std::move(done))
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && qobject_cast<ostrel::WorkspaceScreen*>(watched)) {
            m_seen = true;
            QTimer::singleShot(0, this, m_done);
        }
        return false;
    }

private:
    std::function<void()> m_done;
    bool m_seen = false;
};

void measureSidebar(ostrel::KavroApp& root)
{
    auto* list = root.findChild<ostrel::SidebarList*>();
    if (!list) {
        std::printf("sidebar_rows=0\n");
        return;
    }
    std::vector<double> us;
    for (int i = 0; i < 300; ++i) {
        QElapsedTimer clock;
        clock.start();
        list->viewport()->repaint();
        us.push_back(clock.nsecsElapsed() / 1e3);
    }
    std::sort(us.begin(), us.end());
    std::printf("sidebar_rows=%lld\n", static_cast<long long>(list->lines().size()));
    std::printf("sidebar_repaint_us_median=%.1f\n", us[us.size() / 2]);
    std::printf("sidebar_repaint_us_p95=%.1f\n", us[us.size() * 95 / 100]);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: workspace_probe BASE_URL CODE [--idle]\n");
        return 2;
    }
    const bool idle = args.contains(QStringLiteral("--idle"));
    // The same start-up as the program itself.
    QApplication::setApplicationName(QStringLiteral("OSTREL"));
    QApplication::setApplicationDisplayName(QStringLiteral("OSTREL"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ostrel::installDeviceStores();
    ostrel::installAppFonts();
    ostrel::installAppStyle();
    ostrel::ThemeScope::instance().apply();
    ostrel::KavroApp root(args.at(1));
    root.resize(1400, 900);
    root.show();

    QElapsedTimer clock;
    FirstWorkspaceFrame frame([&] {
        std::printf("signin_to_frame_ms=%.1f\n", clock.nsecsElapsed() / 1e6);
        std::fflush(stdout);
        measureSidebar(root);
        std::fflush(stdout);
        if (!idle) {
            QApplication::quit();
            return;
        }
        QTimer::singleShot(10000, &app, [&app] {
            std::printf("pss_kb=%ld\n", procValueKb(QStringLiteral("/proc/self/smaps_rollup"), "Pss:"));
            std::printf("rss_kb=%ld\n", procValueKb(QStringLiteral("/proc/self/status"), "VmRSS:"));
            std::fflush(stdout);
            const auto before = contextSwitches();
            QTimer::singleShot(20000, &app, [before] {
                std::printf("wakeups_per_s=%.2f\n", switchesBetween(before, contextSwitches()) / 20.0);
                std::fflush(stdout);
                QApplication::quit();
            });
        });
    });
    app.installEventFilter(&frame);

    // The code goes in once the sign-in screen is ready for it: it first looks for a sign-in kept
    // from an earlier run (after its first frame), and is busy until that look is over.
    QTimer ready;
    QObject::connect(&ready, &QTimer::timeout, &app, [&] {
        ostrel::LoginScreen* login = root.loginScreen();
        auto* field = login ? login->findChild<QLineEdit*>(QStringLiteral("sso-code-field")) : nullptr;
        auto* go = login ? login->findChild<QPushButton*>(QStringLiteral("sso-continue-button")) : nullptr;
        if (!field || !go) {
            std::fprintf(stderr, "workspace_probe: no sign-in screen\n");
            QApplication::exit(1);
            return;
        }
        if (login->isBusy())
            return;
        ready.stop();
        field->setText(args.at(2));
        clock.start();
        go->click();
    });
    ready.start(5);
    QTimer::singleShot(120000, &app, [] {
        std::fprintf(stderr, "workspace_probe: no workspace after 120 s\n");
        QApplication::exit(1);
    });
    return QApplication::exec();
}
