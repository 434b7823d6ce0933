#include "common/modal_barrier.h"
#include "common/element_keys.h"
#include "theme/ostrel_theme.h"

#include <QDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

namespace ostrel {
namespace {

class ModalBarrier : public QWidget
{
public:
    ModalBarrier(QWidget* window, double opacity, QDialog* dismissed)
        : QWidget(window)
        , m_opacity(opacity)
        , m_dismissed(dismissed)
    {
        setObjectName(keys::modalBarrier);
        setAttribute(Qt::WA_TransparentForMouseEvents, !dismissed);
        setGeometry(window->rect());
        window->installEventFilter(this);
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (watched == parentWidget() && event->type() == QEvent::ChildAdded)
            raise();
        return false;
    }

    // A press and its release both on the veil dismiss the dialog; every other mouse event stops
    // here, so nothing under the veil is clicked.
    void mousePressEvent(QMouseEvent* event) override
    {
        m_pressed = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        const bool click =
            m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        m_pressed = false;
        if (click && m_dismissed)
            m_dismissed->reject();
    }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor veil = fixedColor(kVeil);
        veil.setAlphaF(m_opacity);
        p.fillRect(rect(), veil);
    }

private:
    double m_opacity;
    QPointer<QDialog> m_dismissed;
    bool m_pressed = false;
};

} // namespace

void dimBehind(QDialog* dialog, double opacity, BarrierClick click)
{
    if (!dialog || !dialog->parentWidget())
        return;
    QPointer<QWidget> barrier = new ModalBarrier(dialog->parentWidget()->window(), opacity,
                                                 click == BarrierClick::dismisses ? dialog : nullptr);
    const auto lift = [barrier] {
        if (barrier)
            barrier->deleteLater();
    };
    QObject::connect(dialog, &QDialog::finished, barrier, lift);
    QObject::connect(dialog, &QObject::destroyed, barrier, lift);
}

} // namespace ostrel
