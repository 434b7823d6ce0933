/*
 * Lets the member pick an emoji, a text and a duration, and sends them to the store as the new
 * status, or clears the present one. The constructor fills the controls from the current status;
 * m_emoji holds the choice, and syncTiles carries it over to the tiles and the large glyph. save
 * and clear follow one path: refuse if a request is running, mark the button busy through
 * setSending, then let closeAfter wait for the request and close the dialog or free the buttons.
 */
#include "dialogs/status_dialog.h"

#include "app_state.h"
#include "common/busy_button.h"
#include "common/confirm_button.h"
#include "common/element_keys.h"
#include "common/modal_barrier.h"
#include "detached.h"
#include "emoji_shortcodes.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostrel {

// Built on the first call and kept, so the returned reference stays valid. The order of the names
// is the order of the tiles.
const QStringList& StatusDialog::presetEmoji()
{
    static const QStringList names{QStringLiteral("calendar"),   QStringLiteral("speech_balloon"),
                                   QStringLiteral("coffee"),     QStringLiteral("palm_tree"),
                                   QStringLiteral("house"),      QStringLiteral("face_with_thermometer"),
                                   QStringLiteral("headphones"), QStringLiteral("bus")};
    return names;
}

StatusDialog::StatusDialog(AppState* state, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
{
    setObjectName(keys::statusSheet);
    setWindowTitle(QStringLiteral("Set a status"));
    setFixedWidth(380);
    const UserStatus current = state ? state->myStatus() : UserStatus();
    // The fallback is one of the presets, so without a current emoji a tile is still marked as
    // chosen.
    m_emoji = current.emoji().isEmpty() ? QStringLiteral("speech_balloon") : current.emoji();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Set a status"), this);
    title->setFont(TextStyle::title.font());
    column->addWidget(title);

    auto* tiles = new QGridLayout;
    tiles->setSpacing(6);
    int i = 0;
    for (const QString& name : presetEmoji()) {
        auto* tile = new QPushButton(emojiGlyph(name), this);
        tile->setObjectName(keys::statusEmoji(name));
        tile->setFixedSize(38, 38);
        tile->setFont(TextStyle::emoji.font());
        tile->setCursor(Qt::PointingHandCursor);
        // Return after choosing a tile saves (the default button), it does not choose the tile again.
        tile->setAutoDefault(false);
        connect(tile, &QPushButton::clicked, this, [this, name] { chooseEmoji(name); });
        // Eight tiles to a row: index 7 goes to row 0, column 7, and a ninth name would start row
        // 1.
        tiles->addWidget(tile, i / 8, i % 8);
        m_tiles.append(tile);
        ++i;
    }
    column->addLayout(tiles);

    auto* textRow = new QHBoxLayout;
    m_glyph = new QLabel(this);
    m_glyph->setObjectName(keys::statusChosenGlyph);
    m_glyph->setFont(TextStyle::emojiLarge.font());
    textRow->addWidget(m_glyph);
    m_text = new QLineEdit(current.text(), this);
    m_text->setObjectName(keys::statusTextField);
    m_text->setPlaceholderText(QStringLiteral("What's your status?"));
    m_text->setMaxLength(100);
    m_text->setFont(TextStyle::label.font());
    textRow->addWidget(m_text, 1);
    column->addLayout(textRow);

    auto* expiryRow = new QHBoxLayout;
    expiryRow->addWidget(new QLabel(QStringLiteral("Clear after"), this));
    m_expiry = new QComboBox(this);
    m_expiry->setObjectName(keys::statusExpiry);
    // Each item carries its duration in minutes as data, which save() reads; 0 stands for no
    // expiry.
    m_expiry->addItem(QStringLiteral("Don't clear"), 0);
    m_expiry->addItem(QStringLiteral("1 hour"), 60);
    m_expiry->addItem(QStringLiteral("4 hours"), 240);
    m_expiry->addItem(QStringLiteral("Today"), 1440);
    expiryRow->addWidget(m_expiry, 1);
    column->addLayout(expiryRow);

    auto* actions = new QHBoxLayout;
    // Without a status there is nothing to clear, so the button is not made and m_clear stays
    // null; setSending skips it then.
    if (current.isSet()) {
        m_clear = new BusyButton(QStringLiteral("Clear status"), this);
        m_clear->setObjectName(keys::statusClear);
        connect(m_clear, &QPushButton::clicked, this, [this] { startDetached(this, clear()); });
        actions->addWidget(m_clear);
    }
    actions->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(keys::statusCancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    m_save = new BusyButton(QStringLiteral("Save"), this);
    m_save->setObjectName(keys::statusSave);
    m_save->setDefault(true);
    styleConfirmButton(m_save);
    connect(m_save, &QPushButton::clicked, this, [this] { startDetached(this, save()); });
    actions->addWidget(m_save);
    column->addLayout(actions);

    m_text->setFocus();
    // Has to come after the tiles and the glyph label exist, since it writes to both.
    syncTiles();
}

void StatusDialog::chooseEmoji(const QString& name)
{
    m_emoji = name;
    syncTiles();
}

// A tile is recognised by its object name, which the constructor derived from the emoji name. An
// emoji outside the presets, such as one already set elsewhere, marks no tile but still appears in
// the large glyph.
void StatusDialog::syncTiles()
{
    const OstrelTheme& theme = OstrelTheme::of(this);
    for (QPushButton* tile : m_tiles) {
        const bool chosen = tile->objectName() == keys::statusEmoji(m_emoji);
        tile->setProperty("chosen", chosen);
        tile->setStyleSheet(chosen ? QStringLiteral("QPushButton { background: %1; border: 2px solid %2;"
                                                    " border-radius: %3px; }")
                                         .arg(cssColor(theme.hover), cssColor(theme.accent))
                                         .arg(metrics::radius)
                                   : QStringLiteral("QPushButton { background: transparent; border: 1px solid"
                                                    " transparent; border-radius: %2px; }"
                                                    "QPushButton:hover { background: %1; }")
                                         .arg(cssColor(theme.hover))
                                         .arg(metrics::radius));
    }
    m_glyph->setText(emojiGlyph(m_emoji));
}

void StatusDialog::setSending(BusyButton* busy)
{
    m_sending = busy != nullptr;
    for (BusyButton* button : {m_save, m_clear}) {
        if (!button)
            continue;
        button->setBusy(button == busy);
        button->setEnabled(!m_sending);
    }
}

// The fields are read before the request starts, so later typing does not alter it. The expiry
// counts from this moment in UTC: "1 hour" chosen at 10:00 UTC adds 60 * 60 = 3600 seconds and
// sends 11:00. With 0 minutes the optional stays empty. An empty text is sent as it is.
QCoro::Task<> StatusDialog::save()
{
    if (!m_state || m_sending)
        co_return;
    const QString text = m_text->text().trimmed();
    const int minutes = m_expiry->currentData().toInt();
    std::optional<QString> expiresAt;
    if (minutes > 0)
        expiresAt = QDateTime::currentDateTimeUtc().addSecs(qint64(minutes) * 60).toString(Qt::ISODate);
    setSending(m_save);
    co_await closeAfter(m_state->setStatus(m_emoji, text, expiresAt));
}

QCoro::Task<> StatusDialog::clear()
{
    if (!m_state || m_sending)
        co_return;
    setSending(m_clear);
    co_await closeAfter(m_state->clearStatus());
}

// The dialog may be deleted while the request runs, so after the wait no member is touched before
// `self` has been checked. A failure is thrown on even when the dialog is gone; save and clear
// pass it to whoever runs them.
QCoro::Task<> StatusDialog::closeAfter(QCoro::Task<> request)
{
    QPointer<StatusDialog> self(this);
    try {
        co_await std::move(request);
    } catch (...) {
        if (self)
            setSending(nullptr);
        throw;
    }
    if (!self)
        co_return;
    setSending(nullptr);
    // A dialog that was already dismissed but still exists must not be accepted on top of that.
    if (isVisible())
        accept();
}

void showStatusSheet(AppState* state, QWidget* parent)
{
    auto* dialog = new StatusDialog(state, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dimBehind(dialog);
    dialog->open();
}

} // namespace ostrel
