/*
 * Shows a list of options as painted rows under a header, and reports a click as the index of the
 * row. setOptions rebuilds the rows, fixes the popup's height and applies the highlight;
 * setHighlighted then moves the highlight without rebuilding. The popup keeps no selection logic
 * of its own: the index comes in from its user and goes out through picked. Member and emoji
 * options share the same row class, which chooses its badge from the option's contents.
 */
#include "mention_popup.h"

#include "common/element_keys.h"
#include "common/kavro_avatar.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace ostrel {
namespace {

// Limit for the whole popup, header included; setOptions gives the rows what remains.
constexpr int kMaxHeight = 260;
constexpr int kRowHeight = 36;
constexpr int kBadge = 24;

// One option: painted, so member names are only ever drawn as plain text.
class MentionRow : public QWidget
{
public:
    MentionRow(const MentionOption& option, std::function<void()> onClick, QWidget* parent)
        : QWidget(parent)
        , m_option(option)
        , m_onClick(std::move(onClick))
    {
        // An emoji label loses its first and last character for the key, so ":smile:" becomes
        // "smile". Other options are keyed by the user's id, or by the label when there is no
        // user.
        setObjectName(!option.glyph.isEmpty()
                          ? keys::emojiOption(option.label.mid(1, option.label.size() - 2))
                          : keys::mentionOption(option.user ? option.user->id() : option.label));
        setFixedHeight(kRowHeight);
        setCursor(Qt::PointingHandCursor);
    }

    void setHighlighted(bool on)
    {
        if (on == m_highlighted)
            return;
        m_highlighted = on;
        update();
    }

protected:
    // Acts on the press, not on the release, and for the left button alone.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_onClick();
    }

    void paintEvent(QPaintEvent*) override
    {
        const OstrelTheme& theme = OstrelTheme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_highlighted)
            p.fillRect(rect(), theme.selection);
        const QColor ink = m_highlighted ? fixedColor(kInkOnFill) : theme.text;
        const QColor muted = m_highlighted ? fixedColor(kInkOnFill) : theme.textMuted;
        // Centred vertically: (36 - 24) / 2 leaves 6 px above and below the badge.
        const QRectF badge(metrics::gap + 4, (height() - kBadge) / 2.0, kBadge, kBadge);
        // The glyph is tested before the user, and an option with neither gets an "@" badge.
        if (!m_option.glyph.isEmpty()) {
            p.setFont(TextStyle::emoji.font());
            p.setPen(theme.text);
            p.drawText(badge, Qt::AlignCenter, m_option.glyph);
        } else if (m_option.user) {
            paintMemberAvatar(p, badge, m_option.user->id(), m_option.user->initials());
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.mutedSurface);
            p.drawRoundedRect(badge, metrics::radiusSmall, metrics::radiusSmall);
            p.setPen(theme.text);
            p.setFont(TextStyle::labelStrong.font());
            p.drawText(badge, Qt::AlignCenter, QStringLiteral("@"));
        }
        qreal x = badge.right() + metrics::gap;
        const qreal right = width() - metrics::gap;
        const QFont strong = TextStyle::labelStrong.font();
        const QFontMetricsF fmStrong(strong);
        // The label may take the full remaining width; the detail gets what is left after it and
        // is dropped when nothing is.
        const QString label = fmStrong.elidedText(m_option.label, Qt::ElideRight, right - x);
        p.setFont(strong);
        p.setPen(ink);
        p.drawText(QRectF(x, 0, right - x, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   label);
        x += fmStrong.horizontalAdvance(label) + metrics::gap;
        if (x >= right)
            return;
        const QFont plain = TextStyle::label.font();
        p.setFont(plain);
        p.setPen(muted);
        p.drawText(QRectF(x, 0, right - x, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   QFontMetricsF(plain).elidedText(m_option.detail, Qt::ElideRight, right - x));
    }

private:
    // Held by value, so painting does not depend on the list passed to setOptions staying alive.
    MentionOption m_option;
    std::function<void()> m_onClick;
    bool m_highlighted = false;
};

} // namespace

// m_rowLayout is built from m_rows, and members initialise in declaration order, so the class must
// declare m_rows first.
MentionPopup::MentionPopup(QWidget* parent)
    : QFrame(parent)
    , m_scroll(new QScrollArea(this))
    , m_rows(new QWidget)
    , m_rowLayout(new QVBoxLayout(m_rows))
{
    setObjectName(keys::mentionPopup);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, metrics::gap, 0, metrics::gap);
    layout->setSpacing(4);
    m_header = new QLabel(QStringLiteral("People and groups"), this);
    m_header->setTextFormat(Qt::PlainText);
    m_header->setFont(TextStyle::smallStrong.font());
    m_header->setContentsMargins(metrics::gap + 4, 0, metrics::gap, 0);
    layout->addWidget(m_header);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    // The scroll area takes ownership of m_rows and turns on its background filling, so the
    // setAutoFillBackground(false) on m_rows has to come after this call.
    m_scroll->setWidget(m_rows);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Rows follow the viewport's width and elide their text, so there is nothing to scroll
    // sideways.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_rows->setAutoFillBackground(false);
    layout->addWidget(m_scroll);
    setFocusPolicy(Qt::NoFocus);
}

// Deletes the old rows at once, so pointers to them must not be kept. Each new row captures its
// position in this list, which is the index that picked emits.
void MentionPopup::setOptions(const QList<MentionOption>& options, int highlighted)
{
    qDeleteAll(m_rowWidgets);
    m_rowWidgets.clear();
    for (int i = 0; i < options.size(); ++i) {
        auto* row = new MentionRow(
            options[i], [this, i] { emit picked(i); }, m_rows);
        m_rowLayout->addWidget(row);
        m_rowWidgets.append(row);
    }
    // Repeats the constructor's layout: one line of header text, the spacing of 4 and the top and
    // bottom margins. Change them together, or the rows will be cut off or leave a gap.
    const int header = QFontMetrics(TextStyle::smallStrong.font()).height() + 4 + 2 * metrics::gap;
    const int rows = int(options.size()) * kRowHeight;
    // If the header took 40 px, three rows would give 108 here and 148 in total, while ten rows
    // (360) would be cut to 220 and a total of 260, and would scroll.
    m_scroll->setFixedHeight(std::min(rows, kMaxHeight - header));
    setFixedHeight(std::min(rows + header, kMaxHeight));
    m_highlighted = -1;
    // New rows start without a highlight, so it is applied afresh, which also scrolls the chosen
    // row into view.
    setHighlighted(highlighted);
}

// The popup's height is not recomputed here; it is worked out from the font for a single line, so
// the text should stay on one line.
void MentionPopup::setHeader(const QString& text)
{
    m_header->setText(text);
}

// An index outside the list, such as -1, clears the highlight and leaves the scroll position
// alone.
void MentionPopup::setHighlighted(int index)
{
    m_highlighted = index;
    for (int i = 0; i < m_rowWidgets.size(); ++i)
        static_cast<MentionRow*>(m_rowWidgets[i])->setHighlighted(i == index);
    if (index >= 0 && index < m_rowWidgets.size())
        m_scroll->ensureWidgetVisible(m_rowWidgets[index], 0, 0);
}

void MentionPopup::paintEvent(QPaintEvent*)
{
    const OstrelTheme& theme = OstrelTheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme.border, 1));
    p.setBrush(theme.popoverSurface);
    // The half-pixel inset centres the 1 px border on whole pixels and keeps it inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), metrics::radius, metrics::radius);
}

} // namespace ostrel
