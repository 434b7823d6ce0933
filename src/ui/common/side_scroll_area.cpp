/*
 * Keeps a strip exactly one row high, plus the scroll bar while the content overflows, and turns
 * wheel movement into sideways scrolling. A change of the bar's range runs refit, which sets the
 * height anew.
 */
#include "common/side_scroll_area.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

namespace ostrel {

SideScrollArea::SideScrollArea(int rowHeight, QWidget* parent)
    : QScrollArea(parent)
    , m_rowHeight(rowHeight)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    // The strip's buttons are the Tab stops, not the strip; one reached by Tab scrolls into view.
    setFocusPolicy(Qt::NoFocus);
    // Focus may land anywhere in the application, so widgets outside the strip are filtered out.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && widget() && widget()->isAncestorOf(now))
            ensureWidgetVisible(now, 0, 0);
    });
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &SideScrollArea::refit);
    refit();
}

bool SideScrollArea::overflows() const
{
    return horizontalScrollBar()->maximum() > 0;
}

void SideScrollArea::refit()
{
    const int bar = overflows() ? horizontalScrollBar()->sizeHint().height() : 0;
    setFixedHeight(m_rowHeight + bar);
}

void SideScrollArea::wheelEvent(QWheelEvent* event)
{
    if (!overflows()) {
        // Left unaccepted, the wheel event can go on to a parent that scrolls.
        event->ignore();
        return;
    }
    // A vertical wheel (the only one most mice have) scrolls the row sideways.
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    int delta = 0;
    if (!pixels.isNull())
        delta = std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y();
    else {
        const int steps = std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y();
        // A wheel notch is 120 units: with 3 lines and a single step of 20 it moves 60 pixels.
        // Dividing last keeps small turns from being rounded to nothing.
        delta = steps * QApplication::wheelScrollLines() * horizontalScrollBar()->singleStep() / 120;
    }
    QScrollBar* bar = horizontalScrollBar();
    // Turning the wheel up gives a positive delta and moves towards the start; setValue clamps at
    // both ends.
    bar->setValue(bar->value() - delta);
    event->accept();
}

} // namespace ostrel
