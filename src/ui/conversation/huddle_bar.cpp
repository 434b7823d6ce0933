/*
 * Draws a conversation's huddle from the store and sends the member's join, mute and leave
 * requests back to it. A store change reaches HuddleBar::sync, and rebuild() compares the huddle
 * with the one last shown; if they differ, it discards the row and builds a new one from labels,
 * avatars and HuddlePill buttons. A click on a pill goes to request(), which lets one call run at
 * a time through m_pending. The outcome is not drawn there: a new mute state or membership appears
 * when the store reports it.
 */
#include "conversation/huddle_bar.h"

#include "app_state.h"
#include "common/element_keys.h"
#include "common/elided_label.h"
#include "common/glyph_icon.h"
#include "common/kavro_avatar.h"
#include "common/material_icons.h"
#include "common/notices.h"
#include "common/retire_later.h"
#include "detached.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"
#include "user.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace ostrel {

namespace {

namespace hm = metrics::header;
constexpr int kHuddleTopicGap = 8;
constexpr int kHuddlePeopleGap = 12;
constexpr int kHuddlePillGap = 6;
constexpr int kHuddleSoftWhite = 178; // 70 % white
enum HuddleRequest { huddleJoin, huddleMute, huddleLeave };

// Plain text is forced because QLabel would otherwise guess the format and render anything
// resembling markup. `alpha` runs from 0 to 255.
QLabel* huddleText(const QString& text, const TextStyle& style, int alpha, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(style.font());
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, fixedColor(kInkOnFill, alpha));
    label->setPalette(p);
    return label;
}

// A participant's avatar, with the mic-off sign over its bottom-right corner when muted.
QWidget* participantAvatar(const AppState& state, const HuddleParticipant& who, QWidget* parent)
{
    const std::optional<User> user = state.user(who.user());
    auto* avatar =
        new KavroAvatar(who.user(), user ? user->initials() : QStringLiteral("?"), hm::huddleAvatar, parent);
    avatar->setObjectName(keys::huddleAvatar(who.user()));
    // A tooltip treats text that looks like markup as rich text, so the display name is escaped
    // first.
    avatar->setToolTip(state.displayName(who.user()).toHtmlEscaped());
    if (who.isMuted()) {
        auto* sign = new QLabel(avatar);
        sign->setObjectName(keys::huddleMuted(who.user()));
        // The red sign on a disc of the bar's own dark, so it reads over any avatar colour.
        const int disc = hm::huddleMicOff + 4;
        // The pixmap is sized in device pixels and then told its ratio, so the painter works in
        // logical ones: at ratio 2 an 18-pixel disc gets a 36 by 36 picture and is still drawn
        // from 0 to 18.
        const qreal dpr = parent->devicePixelRatioF();
        QPixmap picture(QSize(disc, disc) * dpr);
        picture.setDevicePixelRatio(dpr);
        picture.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap goes to the label. The 4 pixels
            // added to the disc leave a rim of 2 on each side of the glyph.
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(fixedColor(kHuddleFill));
            p.drawEllipse(QRectF(0, 0, disc, disc));
            p.drawPixmap(QPointF(2, 2), glyphPixmap(icons::microphoneOff, hm::huddleMicOff,
                                                    fixedColor(kAlertRed), false, dpr));
        }
        sign->setPixmap(picture);
        sign->setFixedSize(disc, disc);
        sign->move(hm::huddleAvatar - disc, hm::huddleAvatar - disc);
    }
    return avatar;
}

} // namespace

// ---- Pill ----

HuddlePill::HuddlePill(char16_t icon, const QString& key, const QString& label, bool danger, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_danger(danger)
{
    setObjectName(key);
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(hm::huddlePillHeight);
}

// Adds up the offsets paintEvent draws with: 12 before the icon, 4 between icon and label, 14
// after it. A label 40 pixels wide gives iconSmall + 70. The numbers in both places have to change
// together, or the label is clipped or off balance.
QSize HuddlePill::sizeHint() const
{
    const int label = QFontMetrics(TextStyle::captionStrong.font()).horizontalAdvance(text());
    return {12 + metrics::iconSmall + 4 + label + 14, hm::huddlePillHeight};
}

void HuddlePill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Disabled is tested before pressed, so a pill waiting for an answer is drawn faded. The fade
    // touches the fill alone; icon and label keep their full ink.
    QColor fill = fixedColor(m_danger ? kAlertRed : kHuddleGreen);
    if (!isEnabled())
        fill.setAlpha(140);
    else if (isDown())
        fill = fill.darker(115);
    p.setBrush(fill);
    const qreal r = height() / 2.0;
    p.drawRoundedRect(QRectF(rect()), r, r);
    const int icon = metrics::iconSmall;
    p.drawPixmap(QPoint(12, (height() - icon) / 2),
                 glyphPixmap(m_icon, icon, fixedColor(kInkOnFill), false, devicePixelRatioF()));
    p.setPen(fixedColor(kInkOnFill));
    p.setFont(TextStyle::captionStrong.font());
    p.drawText(QRect(12 + icon + 4, 0, width() - (12 + icon + 4), height()), Qt::AlignVCenter, text());
}

// ---- Bar ----

HuddleBar::HuddleBar(AppState* state, QString conversationId, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_conversationId(std::move(conversationId))
{
    setObjectName(keys::huddleBar);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(14, 8, 10, 8);
    m_row->setSpacing(0);
    if (state)
        connect(state, &AppState::changed, this, &HuddleBar::sync);
    // m_row must exist by now, since rebuild() fills it. This first call also hides the bar when
    // there is no huddle.
    rebuild();
}

void HuddleBar::sync(const ChangeSet& what)
{
    if (what.hasAny(StoreChange::sideData | StoreChange::members))
        rebuild();
}

void HuddleBar::clear()
{
    // takeAt hands over the layout item but not its widget, which stays a child of the bar, so the
    // two are disposed of separately. Retiring the widget later keeps a pill alive should the
    // rebuild happen inside its own click. Spacing items have a null widget.
    while (QLayoutItem* item = m_row->takeAt(0)) {
        retireLater(item->widget());
        delete item;
    }
}

void HuddleBar::rebuild()
{
    const std::optional<Huddle> huddle = m_state ? m_state->huddleFor(m_conversationId) : std::nullopt;
    // m_shown starts empty, so without m_built a conversation with no huddle would count as
    // already shown and the bar would not be hidden.
    if (m_built && huddle == m_shown)
        return;
    m_built = true;
    m_shown = huddle;
    clear();
    setVisible(huddle.has_value());
    if (!huddle)
        return;
    const AppState& state = *m_state;

    auto* headset = new QLabel(this);
    headset->setPixmap(
        glyphPixmap(icons::headset, metrics::icon, fixedColor(kHuddleGreen), false, devicePixelRatioF()));
    m_row->addWidget(headset);
    m_row->addSpacing(6);
    m_row->addWidget(huddleText(QStringLiteral("Huddle"),
                                TextStyle{TextStyle::Family::text, 14, QFont::Black}, 255, this));
    if (!huddle->topic().isEmpty()) {
        m_row->addSpacing(kHuddleTopicGap);
        auto* topic = new ElidedLabel(this);
        topic->setObjectName(keys::huddleTopic);
        topic->setText(huddle->topic());
        topic->setFont(TextStyle::caption.font());
        QPalette p = topic->palette();
        p.setColor(QPalette::WindowText, fixedColor(kInkOnFill, kHuddleSoftWhite));
        topic->setPalette(p);
        // As wide as its text, so the avatars follow it; it gives way first when the bar runs out
        // of room.
        topic->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        topic->setMinimumWidth(0);
        m_row->addWidget(topic);
    }
    m_row->addSpacing(kHuddlePeopleGap);
    const QList<HuddleParticipant>& people = huddle->participants();
    // With huddleShown at six, nine participants give six avatars and then "+3"; exactly six give
    // no overflow label.
    for (qsizetype i = 0; i < people.size() && i < hm::huddleShown; ++i) {
        m_row->addWidget(participantAvatar(state, people.at(i), this));
        m_row->addSpacing(hm::huddleAvatarGap);
    }
    if (people.size() > hm::huddleShown) {
        QLabel* more = huddleText(QStringLiteral("+%1").arg(people.size() - hm::huddleShown),
                                  TextStyle::small, kHuddleSoftWhite, this);
        more->setObjectName(keys::huddleOverflow);
        m_row->addWidget(more);
    }
    m_row->addSpacing(metrics::gap);
    m_row->addStretch(1);

    const QString me = state.myId();
    const auto mine = std::find_if(people.cbegin(), people.cend(), [&](const HuddleParticipant& p) {
        return !me.isEmpty() && p.user() == me;
    });
    QList<HuddlePill*> pills;
    if (mine != people.cend()) {
        // The first entry for the member decides, should the server list them twice.
        const bool muted = mine->isMuted();
        // Icon and colour tell the present state while the label names the action: a muted member
        // gets a red pill with the mic-off icon that reads "Unmute".
        pills << new HuddlePill(muted ? icons::microphoneOff : icons::microphone, keys::huddleMute,
                                muted ? QStringLiteral("Unmute") : QStringLiteral("Mute"), muted, this);
        connect(pills.last(), &QAbstractButton::clicked, this,
                [this] { request(huddleMute, QStringLiteral("Couldn't change your microphone.")); });
        pills << new HuddlePill(icons::hangUp, keys::huddleLeave, QStringLiteral("Leave"), true, this);
        connect(pills.last(), &QAbstractButton::clicked, this,
                [this] { request(huddleLeave, QStringLiteral("Couldn't leave the huddle.")); });
    } else {
        pills << new HuddlePill(icons::headset, keys::huddleJoin, QStringLiteral("Join"), false, this);
        connect(pills.last(), &QAbstractButton::clicked, this,
                [this] { request(huddleJoin, QStringLiteral("Couldn't join the huddle.")); });
    }
    for (qsizetype i = 0; i < pills.size(); ++i) {
        if (i)
            m_row->addSpacing(kHuddlePillGap);
        // The store can change while a request is in flight, and pills built then have to start
        // disabled like the ones they replace.
        pills.at(i)->setEnabled(!m_pending);
        m_row->addWidget(pills.at(i));
    }
}

void HuddleBar::request(int which, const QString& failureText)
{
    if (!m_state || m_pending)
        return;
    m_pending = true;
    for (auto* pill : findChildren<HuddlePill*>())
        pill->setEnabled(false);
    // A QCoro::Task starts running as soon as it is made, so m_pending has to be set before this
    // line. Any value other than join and mute ends in leave.
    QCoro::Task<> call = which == huddleJoin   ? m_state->startHuddle(m_conversationId)
                         : which == huddleMute ? m_state->toggleHuddleMute(m_conversationId)
                                               : m_state->leaveHuddle(m_conversationId);
    const QPointer<HuddleBar> self(this);
    // Whatever the outcome, the pills come back; a refusal also says so.
    auto settle = [self] {
        if (!self)
            return;
        self->m_pending = false;
        for (auto* pill : self->findChildren<HuddlePill*>())
            pill->setEnabled(true);
        emit self->requestSettled();
    };
    // The lambda captures nothing and takes the task and the callback as parameters: those live in
    // the coroutine's frame, whereas captures would die with the temporary lambda. A failed task
    // throws out of co_await and skips done(), so the error handler calls settle itself.
    startDetached(
        this,
        [](QCoro::Task<> task, std::function<void()> done) -> QCoro::Task<> {
            co_await std::move(task);
            done();
        }(std::move(call), settle),
        [this, settle, failureText](std::exception_ptr) {
            settle();
            Notices::show(this, failureText);
        });
}

void HuddleBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fixedColor(kHuddleFill));
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 0), metrics::radiusLarge - 2,
                      metrics::radiusLarge - 2);
}

} // namespace ostrel
