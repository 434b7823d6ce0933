/*
 * Draws a one-line strip whose icon, text and colours come from the announcement held by AppState.
 * The constructor builds the row, then sync() copies the announcement into the labels, once at the
 * start and again on each change that carries sideData. sync() also sets m_warning, which
 * background() turns into the fill colour that paintEvent() uses.
 */
#include "shell/announcement_banner.h"

#include "app_state.h"
#include "common/element_keys.h"
#include "common/elided_label.h"
#include "common/plain_text.h"
#include "detached.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace ostrel {
namespace {

constexpr char16_t kWarningTriangle = 0xE002;   // warning
constexpr char16_t kMegaphone = 0xEF49;         // campaign
constexpr char16_t kMegaphoneFallback = 0xE85A; // record_voice_over, for fonts without the megaphone

char16_t megaphone()
{
    // Static, so the font is asked once and the answer holds for the rest of the run; the icon
    // font must be available before the first call.
    static const char16_t glyph =
        QFontMetrics(TextStyle::iconSmall.font()).inFontUcs4(kMegaphone) ? kMegaphone : kMegaphoneFallback;
    return glyph;
}

} // namespace

AnnouncementBanner::AnnouncementBanner(AppState* state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(keys::announcementBanner);
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 10, 0);
    row->setSpacing(10);
    m_icon = new QLabel(this);
    m_icon->setFont(TextStyle::iconSmall.font());
    row->addWidget(m_icon);
    // One line: a long announcement ends in an ellipsis and shows itself whole on hover.
    m_text = new ElidedLabel(this);
    m_text->setObjectName(keys::announcementText);
    m_text->setFont(TextStyle::labelStrong.font());
    // The stretch of 1 gives the text all spare width, which keeps the close button at the right
    // edge.
    row->addWidget(m_text, 1);
    m_dismiss = new QToolButton(this);
    m_dismiss->setObjectName(keys::announcementDismiss);
    m_dismiss->setText(QStringLiteral("×"));
    m_dismiss->setToolTip(QStringLiteral("Dismiss"));
    m_dismiss->setAccessibleName(m_dismiss->toolTip());
    m_dismiss->setAutoRaise(true);
    m_dismiss->setCursor(Qt::PointingHandCursor);
    m_dismiss->setFont(TextStyle::fieldStrong.font());
    row->addWidget(m_dismiss);
    connect(m_dismiss, &QToolButton::clicked, this, [this] {
        // m_state is a QPointer, so a click after the store is destroyed does nothing.
        if (m_state)
            startDetached(this, m_state->dismissAnnouncement());
    });
    if (state)
        connect(state, &AppState::changed, this, [this](const ChangeSet& what) {
            if (what.has(StoreChange::sideData))
                sync();
        });
    sync();
}

QColor AnnouncementBanner::background() const
{
    return fixedColor(m_warning ? kWarningAmber : kInfoBlue);
}

void AnnouncementBanner::sync()
{
    const auto& announcement = m_state ? m_state->announcement() : std::optional<Announcement>{};
    // With no announcement the last text, icon and colours stay; visibility is not touched here.
    if (!announcement)
        return;
    m_warning = announcement->level() == u"warning";
    m_icon->setText(QString(QChar(m_warning ? kWarningTriangle : megaphone())));
    setPlainLabelText(m_text, announcement->text());
    // The ink follows the level; it is styled again only when the level changes.
    if (m_styledWarning != m_warning) {
        m_styledWarning = m_warning;
        const QString colour = cssColor(fixedColor(m_warning ? kInkOnWarning : kInkOnFill));
        for (QWidget* w :
             {static_cast<QWidget*>(m_icon), static_cast<QWidget*>(m_text), static_cast<QWidget*>(m_dismiss)})
            w->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(colour));
    }
    // The fill is painted by hand from m_warning, so a new level needs a repaint.
    update();
}

void AnnouncementBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), background());
}

} // namespace ostrel
