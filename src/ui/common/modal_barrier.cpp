/*
 * Lays a translucent child widget over a dialog's window. dimBehind() creates it on the top-level
 * window around the dialog's parent, an event filter on that window keeps its size and stacking
 * right, and the dialog's own signals end it.
 */
#include "common/modal_barrier.h"
#include "common/element_keys.h"
#include "theme/ostrel_theme.h"

#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QPointer>

namespace ostrel {
namespace {

class ModalBarrier : public QWidget
{
public:
    ModalBarrier(QWidget* window, double opacity)
        : QWidget(window)
        , m_opacity(opacity)
    {
        setObjectName(keys::modalBarrier);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(window->rect());
        window->installEventFilter(this);
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A child added later would be stacked above the veil, so the veil raises itself again
        // each time.
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (watched == parentWidget() && event->type() == QEvent::ChildAdded)
            raise();
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor veil = fixedColor(kVeil);
        veil.setAlphaF(m_opacity);
        p.fillRect(rect(), veil);
    }

private:
    double m_opacity;
};

} // namespace

void dimBehind(QDialog* dialog, double opacity)
{
    if (!dialog || !dialog->parentWidget())
        return;
    QPointer<QWidget> barrier = new ModalBarrier(dialog->parentWidget()->window(), opacity);
    const auto lift = [barrier] {
        if (barrier)
            barrier->deleteLater();
    };
    // A dialog can be destroyed without finishing, or finish first and be destroyed later, so both
    // signals lift the veil. The second call then finds a null pointer or repeats a deleteLater(),
    // which is harmless.
    QObject::connect(dialog, &QDialog::finished, barrier, lift);
    QObject::connect(dialog, &QObject::destroyed, barrier, lift);
}

} // namespace ostrel
