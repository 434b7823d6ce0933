/*
 * Keeps one button of a row as the Tab stop and moves that role along with focus. An event filter
 * on each button turns arrow keys, Home and End into focusButton() calls, and focus gained in
 * another way, such as a click, updates the active index too.
 */
#include "arrow_toolbar.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>

namespace ostrel {

ArrowToolbar::ArrowToolbar(const QString& label, int count, const std::function<QAbstractButton*(int)>& build,
                           QWidget* parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this))
{
    setAccessibleName(label);
    setFocusPolicy(Qt::NoFocus);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    setButtons(count, build);
}

void ArrowToolbar::setButtons(int count, const std::function<QAbstractButton*(int)>& build)
{
    // The old buttons are deleted at once, so do not call this from a signal of one of them.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (int i = 0; i < count; ++i) {
        QAbstractButton* button = build(i);
        button->setParent(this);
        button->installEventFilter(this);
        m_row->addWidget(button);
        m_buttons.append(button);
    }
    activate(0);
}

void ArrowToolbar::activate(int index)
{
    m_active = index;
    // ClickFocus keeps the other buttons focusable by mouse while Tab passes them by.
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setFocusPolicy(i == index ? Qt::StrongFocus : Qt::ClickFocus);
}

bool ArrowToolbar::focusButton(int index)
{
    if (index < 0 || index >= m_buttons.size())
        return false;
    activate(index);
    m_buttons[index]->setFocus(Qt::OtherFocusReason);
    return true;
}

bool ArrowToolbar::step(int delta)
{
    const int n = int(m_buttons.size());
    if (n == 0)
        return false;
    // C++ keeps the sign in %, so n is added before the second one: with 4 buttons, -1 from button
    // 0 gives -1, then 3.
    return focusButton((((m_active + delta) % n) + n) % n);
}

bool ArrowToolbar::eventFilter(QObject* watched, QEvent* event)
{
    const int index = int(m_buttons.indexOf(static_cast<QAbstractButton*>(watched)));
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        activate(index);
    } else if (event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Right:
            return step(+1);
        case Qt::Key_Left:
            return step(-1);
        case Qt::Key_Home:
            return focusButton(0);
        case Qt::Key_End:
            return focusButton(count() - 1);
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ostrel
