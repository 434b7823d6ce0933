/*
 * Keeps one label and one timer per outermost window and reuses them for every notice. The static
 * functions climb from a view to that window and find its Notices by object name; of() creates one
 * when none is there. Showing a notice sets the text, places the label and restarts the timer that
 * hides it. An event filter on the window places the label again when the window changes.
 */
#include "common/notices.h"

#include "common/element_keys.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QAccessible>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace ostrel {
namespace {

constexpr int kBottomGap = 24;
constexpr int kSideGap = 24;

// A template so that const and non-const views share one climb. A dialog is a window with a
// parent, so nested dialogs are climbed one after another until a window has no parent.
template <typename W> W* outermostWindow(W* view)
{
    W* window = view->window();
    while (window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

template <typename W> auto* existingNotices(W* host)
{
    return host->template findChild<Notices*>(keys::notices, Qt::FindDirectChildrenOnly);
}

} // namespace

Notices::Notices(QWidget* host)
    : QObject(host)
    , m_host(host)
    , m_bar(new QLabel(host))
    , m_timer(new QTimer(this))
{
    // existingNotices() searches by this name; without it each call of of() would create another
    // label.
    setObjectName(keys::notices);
    m_bar->setObjectName(keys::snackBar);
    m_bar->setTextFormat(Qt::PlainText);
    m_bar->setWordWrap(true);
    m_bar->setFont(TextStyle::labelStrong.font());
    m_bar->setAlignment(Qt::AlignCenter);
    m_bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The notice keeps one look in every palette: light text on near-black.
    m_bar->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; padding: 10px 18px; }")
            .arg(cssColor(fixedColor(kNoticeSurface)), cssColor(fixedColor(kInkOnFill)))
            .arg(metrics::radius));
    m_bar->hide();
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, m_bar, &QWidget::hide);
    host->installEventFilter(this);
}

Notices& Notices::of(QWidget* view)
{
    QWidget* host = outermostWindow(view);
    if (Notices* existing = existingNotices(host))
        return *existing;
    return *new Notices(host);
}

QString Notices::shownIn(const QWidget* view)
{
    const Notices* notices = existingNotices(outermostWindow(view));
    return notices ? notices->text() : QString();
}

void Notices::show(QWidget* view, const QString& text, int ms)
{
    of(view).show(text, ms);
}

void Notices::show(const QString& text, int ms)
{
    m_bar->setText(text);
    m_bar->setAccessibleName(text);
    // Must come before place(), which returns early while the label is hidden. Starting a running
    // timer restarts it, so a new notice gets its full time.
    m_bar->show();
    place();
    m_timer->start(ms);
    QAccessibleEvent alert(m_bar, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

QString Notices::text() const
{
    // isHidden() asks about the label itself, so a notice still counts while its window is not on
    // screen.
    return m_bar->isHidden() ? QString() : m_bar->text();
}

void Notices::place()
{
    if (m_bar->isHidden())
        return;
    // One line when it fits, wrapped within the window otherwise.
    m_bar->setWordWrap(false);
    const int oneLine = m_bar->sizeHint().width();
    m_bar->setWordWrap(true);
    // In a window 300 wide, a text needing 400 gets 300 - 48 = 252 and wraps; one needing 120
    // keeps 120 and is centred at x = 90.
    const int width = std::min(oneLine, std::max(1, m_host->width() - 2 * kSideGap));
    const int height = m_bar->heightForWidth(width);
    m_bar->setGeometry((m_host->width() - width) / 2, m_host->height() - height - kBottomGap, width, height);
    // Above every pane and over a dialog's dimming barrier.
    m_bar->raise();
}

bool Notices::eventFilter(QObject* watched, QEvent* event)
{
    // Placed from the event loop, after the event has been handled: a ModalBarrier raises itself
    // on the same ChildAdded, and the notice has to end up above it.
    if (watched == m_host && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
        QTimer::singleShot(0, this, &Notices::place);
    return QObject::eventFilter(watched, event);
}

} // namespace ostrel
