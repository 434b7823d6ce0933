/*
 * Shows one member's profile as a column of widgets that is thrown away and built again on each
 * change that concerns it. The constructor makes the lasting frame, a header above a scroll area,
 * connects the store and the theme, and runs the first rebuild. sync filters the store's changes;
 * rebuild reads the open member's id, record, status and profile from the store, hides the panel
 * when no id is open, and otherwise fills the column from top to bottom. The body and its column
 * are shared by rebuild and addRow, so they must exist before the first rebuild.
 */
#include "conversation/profile_panel.h"

#include "app_state.h"
#include "common/element_keys.h"
#include "common/elided_label.h"
#include "common/glyph_icon.h"
#include "common/kavro_avatar.h"
#include "common/material_icons.h"
#include "common/notices.h"
#include "common/open_external_url.h"
#include "common/retire_later.h"
#include "common/spinner.h"
#include "conversation/header_button.h"
#include "emoji_shortcodes.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"
#include "theme/theme_scope.h"
#include "user.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ostrel {

namespace {

namespace hm = metrics::header;
constexpr int kProfileRowGap = 12;
// Used by sizeHint, paintEvent and addRow alike, which keeps the e-mail's text in line with the
// text of the detail rows.
constexpr int kProfileIconGap = 10;
constexpr int kProfileBodyMargin = 20;

// Plain text is forced because QLabel otherwise detects markup by itself, and a name or title with
// tags in it would be rendered instead of shown as typed. The colour is copied into the label's
// own palette, so a new theme reaches it only through a rebuild.
QLabel* profileLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}

// The e-mail detail line: the at-sign and the address in the link colour; a click writes a mail.
class ProfileEmailLine : public QAbstractButton
{
public:
    ProfileEmailLine(const QString& email, QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(keys::profileEmail);
        setText(email);
        setAccessibleName(email);
        setToolTip(QStringLiteral("Write an e-mail"));
        setCursor(Qt::PointingHandCursor);
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        // A few spare pixels, so the address never ends in an ellipsis when it has room.
        return {metrics::iconSmall + kProfileIconGap +
                    QFontMetrics(TextStyle::label.font()).horizontalAdvance(text()) + metrics::gap,
                QFontMetrics(TextStyle::label.font()).height()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const OstrelTheme& theme = OstrelTheme::of(this);
        p.drawPixmap(
            QPoint(0, (height() - metrics::iconSmall) / 2),
            glyphPixmap(icons::atSign, metrics::iconSmall, theme.textMuted, false, devicePixelRatioF()));
        QFont font = TextStyle::label.font();
        // The underline is decided at paint time from the pointer's position, which is why
        // enterEvent and leaveEvent both ask for a repaint.
        font.setUnderline(underMouse());
        p.setFont(font);
        p.setPen(theme.isDark ? theme.accent : fixedColor(kInfoBlue));
        const int left = metrics::iconSmall + kProfileIconGap;
        // When the panel is narrower than sizeHint asks for, the address is shortened at its right
        // end to the width left after the icon.
        p.drawText(QRect(left, 0, width() - left, height()), Qt::AlignVCenter,
                   QFontMetrics(font).elidedText(text(), Qt::ElideRight, width() - left));
    }
    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }
};

} // namespace

ProfilePanel::ProfilePanel(AppState* state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(keys::profilePanel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 0, 0, 0); // the left border line
    outer->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(hm::rowHeight);
    auto* headerRow = new QHBoxLayout(header);
    // The bottom margin of 1 keeps the controls off the line that paintEvent draws in the last
    // pixel row of the header.
    headerRow->setContentsMargins(kProfileBodyMargin, 0, 12, 1);
    auto* title = new QLabel(QStringLiteral("Profile"), header);
    title->setFont(OstrelTheme::of(this).channelTitle.font());
    headerRow->addWidget(title);
    headerRow->addStretch(1);
    auto* close = new HeaderButton(icons::close, keys::profileClose, QStringLiteral("Close"), header);
    close->setIcon(icons::close, false, HeaderButton::Ink::muted);
    // The button only tells the store. The panel hides itself in rebuild, once the store no longer
    // gives a profile id.
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            m_state->closeProfile();
    });
    headerRow->addWidget(close);
    outer->addWidget(header);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_body = new QWidget;
    m_body->setAutoFillBackground(false);
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(kProfileBodyMargin, kProfileBodyMargin, kProfileBodyMargin,
                                 kProfileBodyMargin);
    m_column->setSpacing(0);
    m_column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The layout is set before this call, as QScrollArea needs to size the body. The call also
    // makes the scroll area the owner of the body, which was created without a parent.
    scroll->setWidget(m_body);
    outer->addWidget(scroll, 1);

    // Without a store there is nothing to follow, and the rebuild below hides the panel.
    if (state)
        connect(state, &AppState::changed, this, &ProfilePanel::sync);
    // Fonts, colours and tinted icons are copied into the widgets when they are made, so a theme
    // change needs new widgets and not just a repaint.
    connect(&ThemeScope::instance(), &ThemeScope::changed, this, &ProfilePanel::rebuild);
    rebuild();
}

void ProfilePanel::sync(const ChangeSet& what)
{
    // A rebuild replaces the labels and loses any text selected in them; changes of other kinds do
    // not get that far.
    if (what.hasAny(StoreChange::secondaryView | StoreChange::members))
        rebuild();
}

void ProfilePanel::addRow(char16_t icon, const QString& text, const QString& key)
{
    const OstrelTheme& theme = OstrelTheme::of(this);
    // The gap goes above the row, so the first row stands clear of what precedes it and no space
    // trails the last one.
    m_column->addSpacing(kProfileRowGap);
    auto* line = new QWidget(m_body);
    line->setObjectName(key);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kProfileIconGap);
    auto* picture = new QLabel(line);
    picture->setPixmap(glyphPixmap(icon, metrics::iconSmall, theme.textMuted, false, devicePixelRatioF()));
    // Aligned to the top, the icon stays beside the first line when a long text wraps.
    row->addWidget(picture, 0, Qt::AlignTop);
    row->addWidget(profileLabel(text, TextStyle::label.font(), theme.text, line), 1);
    m_column->addWidget(line);
}

void ProfilePanel::rebuild()
{
    // takeAt gives up the layout item but leaves its widget alive, so the two are disposed of
    // separately, and the widget is read before the item is deleted. Spacing items have no widget,
    // so retireLater is also called with null.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        retireLater(item->widget());
        delete item;
    }
    const std::optional<QString> id = m_state ? m_state->profileUserId() : std::nullopt;
    setVisible(id.has_value());
    if (!id)
        return;
    const OstrelTheme& theme = OstrelTheme::of(this);
    // An id can only have come from a live store, so m_state is not null past the check above.
    const AppState& state = *m_state;
    // The record can be absent for an id the store does not know; each use below has a fallback
    // for that.
    const std::optional<User> user = state.user(*id);
    const std::optional<Profile>& profile = state.profile();

    auto* avatar =
        new KavroAvatar(*id, user ? user->initials() : QStringLiteral("?"), hm::profileAvatar, m_body);
    avatar->setObjectName(keys::profileAvatar);
    m_column->addWidget(avatar);

    m_column->addSpacing(14);
    QString name = state.displayName(*id); // "unknown" for an unknown member
    if (name.isEmpty() && user)
        name = user->email(); // a known member without a display name is still named
    // The last source that has a name wins. With "sam" in the store and "Sam R." in the profile,
    // the panel shows "sam" while the profile is absent and "Sam R." once it is there.
    if (profile && !profile->displayName().isEmpty())
        name = profile->displayName();
    QFont nameFont = theme.senderName.font();
    nameFont.setPixelSize(20);
    QLabel* nameLabel = profileLabel(name, nameFont, theme.senderName.color, m_body);
    nameLabel->setObjectName(keys::profileName);
    m_column->addWidget(nameLabel);

    // A member without an entry gets a default status here. For the member's own id, an unset
    // status is then replaced by the store's separate own status.
    UserStatus status = state.statuses().value(*id);
    if (*id == state.myId() && !status.isSet())
        status = state.myStatus();
    // Emoji and text come from the same source. A set status with an emoji and no text shows the
    // emoji alone, even if the user record still holds a text.
    const QString statusEmoji = status.isSet() ? status.emoji() : (user ? user->statusEmoji() : QString());
    const QString statusText = status.isSet() ? status.text() : (user ? user->statusText() : QString());
    if (!statusEmoji.isEmpty() || !statusText.isEmpty()) {
        m_column->addSpacing(4);
        auto* line = new QWidget(m_body);
        line->setObjectName(keys::profileStatus);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        if (!statusEmoji.isEmpty()) {
            auto* glyph = new QLabel(emojiGlyph(statusEmoji), line);
            glyph->setTextFormat(Qt::PlainText);
            glyph->setFont(TextStyle::label.font());
            row->addWidget(glyph);
        }
        // Added even when the text is empty: with its stretch of 1 it takes the spare width.
        auto* text = new ElidedLabel(line);
        text->setText(statusText);
        text->setFont(TextStyle::caption.font());
        text->setForegroundRole(QPalette::PlaceholderText);
        row->addWidget(text, 1);
        m_column->addWidget(line);
    }

    if (user && !user->email().isEmpty()) {
        m_column->addSpacing(kProfileRowGap);
        // The address is the member's; the "mailto:" around it is ours, and nothing else opens.
        const QString email = user->email();
        auto* line = new ProfileEmailLine(email, m_body);
        // The address is captured by value, because the user record is a local that is gone by the
        // time of the click.
        connect(line, &QAbstractButton::clicked, this, [this, email] {
            if (!openEmailAddress(email))
                Notices::show(this, QStringLiteral("Couldn't open the e-mail program."));
        });
        // Left alignment holds the line to its sizeHint width, so the empty space to the right of
        // the address does not react to clicks.
        m_column->addWidget(line, 0, Qt::AlignLeft);
    }

    // What stands above needs no loaded profile, so it is already visible while only the details
    // wait. The early return also guarantees a profile for the table below.
    if (!profile) {
        m_column->addSpacing(20);
        auto* spinner = new Spinner(metrics::iconSmall + 4, m_body);
        spinner->setObjectName(keys::profileLoading);
        m_column->addWidget(spinner, 0, Qt::AlignHCenter);
        return;
    }
    // The order here is the order on screen; the field name serves only to build the row's key.
    const struct
    {
        char16_t icon;
        QString text;
        const char* field;
    } details[] = {
        {icons::briefcase, profile->title(), "title"},
        {icons::badge, profile->pronouns(), "pronouns"},
        {icons::clock, profile->timezone(), "timezone"},
        {icons::telephone, profile->phone(), "phone"},
    };
    // Stays false only when all the details are empty. With a title alone, one row is added and
    // the "No profile details yet." line is left out.
    bool any = false;
    for (const auto& d : details) {
        if (d.text.isEmpty())
            continue;
        any = true;
        addRow(d.icon, d.text, keys::profileDetail(QLatin1String(d.field)));
    }
    if (!any) {
        m_column->addSpacing(16);
        auto* none = new QLabel(QStringLiteral("No profile details yet."), m_body);
        none->setObjectName(keys::profileNoDetails);
        none->setFont(TextStyle::caption.font());
        none->setForegroundRole(QPalette::PlaceholderText);
        m_column->addWidget(none);
    }
}

void ProfilePanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const OstrelTheme& theme = OstrelTheme::of(this);
    // The surface is filled first, since the two border lines lie on top of it. The vertical one
    // uses the pixel column that the outer layout's left margin leaves free.
    p.fillRect(rect(), theme.surface);
    p.fillRect(QRect(0, 0, 1, height()), theme.border);
    p.fillRect(QRect(0, hm::rowHeight - 1, width(), 1), theme.border);
}

} // namespace ostrel
