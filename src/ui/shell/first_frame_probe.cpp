#include "first_frame_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace ostrel {
namespace {

// The process's peak resident set (VmHWM) in kB, or -1 where /proc is not there.
long peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

class FirstFrameProbe : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_fired) {
            m_fired = true;
            // Report once the paint in progress has reached the window.
            QTimer::singleShot(0, this, [] {
                std::printf("first-frame peak_rss_kb=%ld\n", peakRssKb());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_fired = false;
};

} // namespace

bool firstFrameProbeRequested()
{
    return qEnvironmentVariable("OSTREL_BENCH_FIRST_FRAME") == QLatin1String("1");
}

void installFirstFrameProbe(QWidget* view)
{
    view->installEventFilter(new FirstFrameProbe(view));
}

} // namespace ostrel
