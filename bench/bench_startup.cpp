// Cold start to the first painted frame of the sign-in screen, against a hello-world Qt window.
// Each run starts a fresh process that prints "first-frame peak_rss_kb=<n>" once its first frame is
// painted; the two programs are run alternately so that machine noise hits both alike. Prints the
// medians, their ratio (goal: at most 1.3) and the peak resident sets.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

struct Run
{
    double ms = 0;
    long peakRssKb = -1;
};

std::optional<Run> launch(const QString& program, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    QByteArray out;
    while (!out.contains('\n')) {
        if (!process.waitForReadyRead(20000))
            return std::nullopt;
        out += process.readAllStandardOutput();
    }
    Run run;
    run.ms = clock.nsecsElapsed() / 1e6;
    const qsizetype at = out.indexOf("first-frame peak_rss_kb=");
    if (at < 0)
        return std::nullopt;
    run.peakRssKb = out.mid(at + 24).split('\n').value(0).trimmed().toLong();
    process.waitForFinished(10000);
    return run;
}

template <typename T> T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    const QString ostrel = dir + QStringLiteral("/ostrel");
    const QString hello = dir + QStringLiteral("/hello_window");
    const int rounds =
        qEnvironmentVariableIntValue("BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("BENCH_ROUNDS") : 15;

    QTemporaryDir deviceDir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OSTREL_BENCH_FIRST_FRAME"), QStringLiteral("1"));
    env.insert(QStringLiteral("OSTREL_DEVICE_DIR"), deviceDir.path());
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    // One untimed run of each warms the file cache, so every timed run starts alike.
    if (!launch(ostrel, env) || !launch(hello, env)) {
        std::printf("bench_startup: could not start %s or %s\n", qPrintable(ostrel), qPrintable(hello));
        return 1;
    }
    std::vector<double> ostrelMs, helloMs;
    std::vector<long> ostrelRss, helloRss;
    for (int i = 0; i < rounds; ++i) {
        const auto a = launch(ostrel, env);
        const auto b = launch(hello, env);
        if (!a || !b) {
            std::printf("bench_startup: a run did not report its first frame\n");
            return 1;
        }
        ostrelMs.push_back(a->ms);
        ostrelRss.push_back(a->peakRssKb);
        helloMs.push_back(b->ms);
        helloRss.push_back(b->peakRssKb);
    }
    const double o = median(ostrelMs);
    const double h = median(helloMs);
    std::printf("startup to first frame (%d alternating runs, platform %s)\n", rounds,
                qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"))));
    std::printf("  ostrel sign-in screen  median %7.1f ms   peak RSS %6.1f MB\n", o,
                median(ostrelRss) / 1024.0);
    std::printf("  hello-world window     median %7.1f ms   peak RSS %6.1f MB\n", h,
                median(helloRss) / 1024.0);
    std::printf("  ratio of medians       %.2fx (goal <= 1.30x)\n", o / h);
    return 0;
}
