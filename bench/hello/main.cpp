// The start-up benchmark's yardstick: the smallest Qt Widgets window, reporting its first painted
// frame the same way OSTREL does under OSTREL_BENCH_FIRST_FRAME=1.

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <cstdio>

namespace {

// Takes the number from the VmHWM line: "VmHWM:   5120 kB" loses its six-character key and its
// padding, and the part before the space gives 5120. Returns -1 when the file cannot be opened or
// has no such line.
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

class HelloLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QLabel::paintEvent(event);
        if (m_reported)
            return;
        m_reported = true;
        // The zero timer runs once control is back in the event loop, after this paint event has
        // ended. The flag above keeps a second paint from queueing another report.
        QTimer::singleShot(0, [] {
            std::printf("first-frame peak_rss_kb=%ld\n", peakRssKb());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }

private:
    bool m_reported = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    HelloLabel label(QStringLiteral("Hello, world"));
    label.resize(1280, 800);
    label.show();
    return QApplication::exec();
}
