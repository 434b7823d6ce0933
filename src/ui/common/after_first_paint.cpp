/*
 * Runs a callback one event-loop turn after a widget's first paint event, by means of an event
 * filter that is the widget's child and removes itself once it has fired.
 */
#include "common/after_first_paint.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace ostrel {
namespace {

class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(QWidget* widget, std::function<void()> work)
        : QObject(widget)
        , m_work(std::move(work))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched == parent()) {
            watched->removeEventFilter(this);
            // The widget is the timer's context object, so the queued work is dropped if the
            // widget is destroyed before the loop reaches it.
            QTimer::singleShot(0, watched, std::move(m_work));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_work;
};

} // namespace

void afterFirstPaint(QWidget* widget, std::function<void()> work)
{
    new FirstPaintWatch(widget, std::move(work));
}

} // namespace ostrel
