/*
 * Lays a veil over a dialog's parent window and removes it when the dialog finishes or is
 * destroyed. dimBehind() creates the veil, which shows itself at once and watches the window
 * through an event filter. That filter keeps the veil covering the window and on top of its
 * children, and re-centres the dialog. In the dismissing mode a click on the veil rejects the
 * dialog, whose finished signal then removes the veil.
 */
#include "common/modal_barrier.h"
#include "common/element_keys.h"
#include "theme/ostrel_theme.h"

#include <QDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

#include <algorithm>

namespace ostrel {
namespace {

class ModalBarrier : public QWidget
{
public:
    ModalBarrier(QWidget* window, double opacity, QDialog* dialog, bool dismisses)
        : QWidget(window)
        , m_opacity(opacity)
        , m_dialog(dialog)
        , m_dismissed(dismisses ? dialog : nullptr)
    {
        setObjectName(keys::modalBarrier);
        // Without dismissal the veil is only paint: mouse events pass through it, and the dialog's
        // modality has to stop them.
        setAttribute(Qt::WA_TransparentForMouseEvents, !dismisses);
        setGeometry(window->rect());
        window->installEventFilter(this);
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A child added later would stack above the veil, hence the raise. The filter returns
        // false so the window still handles its own events.
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // The window moved or changed size: the dialog over it goes along.
        if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
            placeDialog();
        else if (watched == parentWidget() && event->type() == QEvent::ChildAdded)
            raise();
        return false;
    }

    // Centres the dialog over the window, inside it where it fits.
    void placeDialog()
    {
        if (!m_dialog || !m_dialog->isWindow())
            return;
        const QRect window = parentWidget()->geometry();
        const QSize size = m_dialog->frameGeometry().size();
        // A window at x 100, 1000 wide, has its centre at 599, so a 400-wide dialog goes to 399,
        // within 100 to 700. For a dialog wider than the window, std::max keeps the upper bound
        // from falling below the lower one, and the dialog starts at the window's left edge.
        const int x = std::clamp(window.center().x() - size.width() / 2, window.left(),
                                 std::max(window.left(), window.right() + 1 - size.width()));
        const int y = std::clamp(window.center().y() - size.height() / 2, window.top(),
                                 std::max(window.top(), window.bottom() + 1 - size.height()));
        m_dialog->move(x, y);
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
    QPointer<QDialog> m_dialog;
    // Null when clicks do not dismiss; m_dialog is set in both modes because placing needs it.
    QPointer<QDialog> m_dismissed;
    bool m_pressed = false;
};

} // namespace

void dimBehind(QDialog* dialog, double opacity, BarrierClick click)
{
    if (!dialog || !dialog->parentWidget())
        return;
    QPointer<QWidget> barrier =
        new ModalBarrier(dialog->parentWidget()->window(), opacity, dialog, click == BarrierClick::dismisses);
    const auto lift = [barrier] {
        // Deletion is deferred because reject() can emit finished while the veil is still inside
        // its own mouseReleaseEvent().
        if (barrier)
            barrier->deleteLater();
    };
    QObject::connect(dialog, &QDialog::finished, barrier, lift);
    QObject::connect(dialog, &QObject::destroyed, barrier, lift);
}

} // namespace ostrel
