/*
 * Shows one short notice at a time at the bottom of the outermost window, with an optional action
 * button. The static calls find or create that window's Notices, and both show() overloads set up
 * the action before present() fills, places and times the bar. hide() ends a notice, whether by
 * timeout or by a press of the button. The bar and the button are siblings under the window, so
 * place() has to align and stack them itself.
 */
#include "common/notices.h"

#include "common/element_keys.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QAccessible>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace ostrel {
namespace {

constexpr int kBottomGap = 24;
constexpr int kSideGap = 24;

// Climbs through parents of windows too: from a dialog opened over another dialog it ends at the
// main window below both. As a template it keeps the constness of the view.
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

constexpr int kNoticePadding = 18;

} // namespace

// place() calls this each time, so an unchanged padding skips the restyling. The field starts at
// -1, which lets the constructor's call through.
void Notices::setRightPadding(int px)
{
    if (px == m_rightPadding)
        return;
    m_rightPadding = px;
    // The notice keeps one look in every palette: light text on near-black. The right padding
    // leaves room for the action button over the bar's end.
    m_bar->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px;"
                                        " padding: 10px %4px 10px %5px; }")
                             .arg(cssColor(fixedColor(kNoticeSurface)), cssColor(fixedColor(kInkOnFill)))
                             .arg(metrics::radius)
                             .arg(px)
                             .arg(kNoticePadding));
}

Notices::Notices(QWidget* host)
    : QObject(host)
    , m_host(host)
    , m_bar(new QLabel(host))
    , m_action(new QPushButton(host))
    , m_timer(new QTimer(this))
{
    setObjectName(keys::notices);
    m_bar->setObjectName(keys::snackBar);
    m_bar->setTextFormat(Qt::PlainText);
    m_bar->setWordWrap(true);
    m_bar->setFont(TextStyle::labelStrong.font());
    m_bar->setAlignment(Qt::AlignCenter);
    // Clicks on the bar reach what lies under it. The attribute covers a widget's children as
    // well, so the button could not be pressed as a child of the bar.
    m_bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    setRightPadding(kNoticePadding);
    m_bar->hide();
    // The action sits over the bar's right end, in the accent blue that reads on the dark bar.
    m_action->setObjectName(keys::snackBarAction);
    m_action->setFont(TextStyle::labelStrong.font());
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->setFocusPolicy(Qt::TabFocus);
    m_action->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                                           " padding: 0 14px; }")
                                .arg(cssColor(fixedColor(kFocusBlue))));
    m_action->hide();
    connect(m_action, &QPushButton::clicked, this, [this] {
        // hide() clears m_run, so the action is taken out first. It runs last so that a notice it
        // shows itself is not hidden again.
        std::function<void()> run = std::exchange(m_run, {});
        hide();
        if (run)
            run();
    });
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Notices::hide);
    host->installEventFilter(this);
}

Notices& Notices::of(QWidget* view)
{
    QWidget* host = outermostWindow(view);
    if (Notices* existing = existingNotices(host))
        return *existing;
    return *new Notices(host);
}

// Only looks: unlike of(), it creates nothing for a window that has had no notice.
QString Notices::shownIn(const QWidget* view)
{
    const Notices* notices = existingNotices(outermostWindow(view));
    return notices ? notices->text() : QString();
}

void Notices::show(QWidget* view, const QString& text, int ms)
{
    of(view).show(text, ms);
}

void Notices::show(QWidget* view, const QString& text, const QString& actionText,
                   std::function<void()> action, int ms)
{
    of(view).show(text, actionText, std::move(action), ms);
}

void Notices::show(const QString& text, const QString& actionText, std::function<void()> action, int ms)
{
    m_run = std::move(action);
    m_action->setText(actionText);
    m_action->setAccessibleName(actionText);
    // Settled before present(), because place() reserves room for the button only when it is not
    // hidden.
    m_action->setVisible(!actionText.isEmpty());
    present(text, ms);
}

void Notices::hide()
{
    m_timer->stop();
    m_bar->hide();
    m_action->hide();
    m_run = {};
}

void Notices::show(const QString& text, int ms)
{
    // A notice without an action replaces one that had it, button and all.
    m_run = {};
    m_action->hide();
    present(text, ms);
}

void Notices::present(const QString& text, int ms)
{
    m_bar->setText(text);
    m_bar->setAccessibleName(text);
    // Shown before place(), which does nothing for a hidden bar. Starting the timer again gives a
    // replacing notice its full time.
    m_bar->show();
    place();
    m_timer->start(ms);
    QAccessibleEvent alert(m_bar, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

QString Notices::text() const
{
    // isHidden() rather than isVisible(), so a notice also counts while its window is not on
    // screen.
    return m_bar->isHidden() ? QString() : m_bar->text();
}

void Notices::place()
{
    if (m_bar->isHidden())
        return;
    // One line when it fits, wrapped within the window otherwise.
    const int actionWidth = m_action->isHidden() ? 0 : m_action->sizeHint().width();
    // The padding is part of the size hint, so it is set before measuring. Wrapping is off for the
    // one-line width and on again for heightForWidth(), which needs it.
    setRightPadding(actionWidth > 0 ? actionWidth : kNoticePadding);
    m_bar->setWordWrap(false);
    const int oneLine = m_bar->sizeHint().width();
    m_bar->setWordWrap(true);
    // In an 800-wide window a 300-wide line keeps its 300; in a 200-wide one it wraps at 152. The
    // floor of 1 covers windows narrower than both gaps.
    const int width = std::min(oneLine, std::max(1, m_host->width() - 2 * kSideGap));
    const int height = m_bar->heightForWidth(width);
    const QRect bar((m_host->width() - width) / 2, m_host->height() - height - kBottomGap, width, height);
    // The text keeps the left part; the button, when there is one, the right end of the same bar.
    m_bar->setGeometry(bar);
    // Above every pane and over a dialog's dimming barrier.
    m_bar->raise();
    if (!m_action->isHidden()) {
        m_action->setGeometry(bar.right() + 1 - actionWidth, bar.top(), actionWidth, bar.height());
        m_action->raise();
    }
}

bool Notices::eventFilter(QObject* watched, QEvent* event)
{
    // Placing waits for the event loop, since ChildAdded arrives while the child is still being
    // set up. A modal barrier raises itself in its constructor, and the later place() lifts the
    // notice above it.
    if (watched == m_host && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
        QTimer::singleShot(0, this, &Notices::place);
    return QObject::eventFilter(watched, event);
}

} // namespace ostrel
