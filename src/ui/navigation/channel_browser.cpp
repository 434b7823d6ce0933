/*
 * Runs the dialog that lists channels, filters them as the member types, and joins or opens one.
 * load() fetches the channels once into m_channels; rebuild() derives m_visible from them and the
 * search text and picks the loading, empty or list page. The list class keeps no rows of its own:
 * it paints and names them straight from the dialog's visible list and join state. An activated
 * row comes back through rowActivated(), which goes to a joined channel or starts join(). The
 * coroutines hold guarded pointers and check them after waiting, because dialog and state can
 * vanish meanwhile.
 */
#include "navigation/channel_browser.h"

#include "api_error.h"
#include "app_state.h"
#include "channel_browse_rules.h"
#include "common/action_menu.h"
#include "common/channel_glyph.h"
#include "common/element_keys.h"
#include "common/material_icons.h"
#include "common/modal_barrier.h"
#include "common/spinner.h"
#include "common/ui_log.h"
#include "detached.h"
#include "kavro_api.h"
#include "navigation/find_row_list.h"
#include "navigation/new_channel_dialog.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace ostrel {

namespace {

constexpr int kBrowserWidth = 600;
constexpr int kBrowserHeight = 560;
// The padding and the button size feed buttonRect(), which serves both painting and the clickable
// part, so the button is hit where it is drawn.
constexpr int kBrowseRowPadding = 20;
constexpr int kBrowseButtonWidth = 72;
constexpr int kBrowseButtonHeight = 30;

// "6 channels"; while the field filters, how many of them show: "1 of 6 channels".
QString channelCount(qsizetype shown, qsizetype total, bool filtering)
{
    // The total decides between singular and plural, not the number shown, so one channel filtered
    // away reads "0 of 1 channel".
    const QString all = total == 1 ? QStringLiteral("1 channel") : QStringLiteral("%1 channels").arg(total);
    return filtering ? QStringLiteral("%1 of %2").arg(shown).arg(all) : all;
}

QString memberCount(qint64 n)
{
    return n == 1 ? QStringLiteral("1 member") : QStringLiteral("%1 members").arg(n);
}

// Turns a failed join into a line for the member. Two refusal codes get their own wording; other
// codes, and failures that are not a refusal by the service, fall through to the general line.
QString joinFailureText(const std::exception_ptr& failure)
{
    if (const auto refusal = apiErrorOf(failure)) {
        if (refusal->code() == u"channel_not_found")
            return QStringLiteral("That channel no longer exists.");
        if (refusal->code() == u"is_archived")
            return QStringLiteral("That channel is archived.");
    }
    return QStringLiteral("Could not join that channel.");
}

} // namespace

// The painted channel rows: glyph, name and meta line, and the Joined pill or the Join button.
class ChannelBrowserList : public FindRowList
{
public:
    explicit ChannelBrowserList(ChannelBrowser* owner)
        : FindRowList(ChannelBrowser::kRowHeight, owner)
        , m_owner(owner)
        , m_spin(new QVariantAnimation(this))
    {
        setObjectName(keys::browseResults);
        // One endless animation, a full turn of 360 degrees every 900 milliseconds, drives the
        // spinners of all joining rows. Each step repaints the viewport, and paintRow() reads the
        // current angle from it.
        m_spin->setStartValue(0);
        m_spin->setEndValue(360);
        m_spin->setDuration(900);
        m_spin->setLoopCount(-1);
        connect(m_spin, &QVariantAnimation::valueChanged, viewport(), qOverload<>(&QWidget::update));
    }

    // Brings the list in line with the dialog. It must be called after each change of the visible
    // channels, because the row count set here is what keeps the row indices used below within
    // that list.
    void sync(bool anyJoining)
    {
        setRowCount(int(m_owner->visible().size()));
        // The animation runs only while some join is under way, so an idle dialog is not repainted
        // all the time.
        if (anyJoining && m_spin->state() != QAbstractAnimation::Running)
            m_spin->start();
        else if (!anyJoining)
            m_spin->stop();
        // Needed even when the count is unchanged: the rows may hold other channels, or a button
        // may have changed its state.
        viewport()->update();
    }

protected:
    [[nodiscard]] QString rowKey(int row) const override
    {
        return keys::browseRow(m_owner->visible().at(row).id());
    }

    [[nodiscard]] QString rowSpokenName(int row) const override
    {
        const Conversation& c = m_owner->visible().at(row);
        // The spoken form says "private channel" where the painted row has only a glyph, and ends
        // with the state or action that the button shows.
        return QStringList{(c.isPrivate() ? QStringLiteral("private channel ") : QStringLiteral("#")) +
                               c.name(),
                           metaText(c), c.isMember() ? QStringLiteral("Joined") : QStringLiteral("Join")}
            .join(QStringLiteral(", "));
    }

    // Finds the visible row that owns a key, be it the key of the row, its meta line or either
    // form of its button. Gives -1 for a key of no visible channel, such as one the search has
    // filtered out.
    [[nodiscard]] int rowOfKey(const QString& key) const override
    {
        const QList<Conversation>& visible = m_owner->visible();
        for (int row = 0; row < visible.size(); ++row) {
            const QString& id = visible.at(row).id();
            // The suffix test is cheap and rules out most rows before any of the four keys is
            // built. It relies on those keys ending with the channel's id.
            if (key.endsWith(id) && (key == keys::browseRow(id) || key == keys::browseMeta(id) ||
                                     key == keys::browseJoin(id) || key == keys::browseJoined(id)))
                return row;
        }
        return -1;
    }

    // Names the parts of a row and where they lie, measured from the row's own top left corner.
    // The button has one key while it offers to join and another once the member is in, and
    // rowActivated() looks for the first of these.
    [[nodiscard]] QList<std::pair<QString, QRect>> rowParts(int row, const QSize& size) const override
    {
        const Conversation& c = m_owner->visible().at(row);
        const QRect button = buttonRect(size);
        const QRect meta = metaRect(size);
        return {{c.isMember() ? keys::browseJoined(c.id()) : keys::browseJoin(c.id()), button},
                {keys::browseMeta(c.id()), meta}};
    }

    void paintRow(QPainter& painter, int row, const QRect& rect, bool) override
    {
        const OstrelTheme& theme = OstrelTheme::of(this);
        const Conversation& c = m_owner->visible().at(row);
        painter.fillRect(rect, theme.popoverSurface);
        // The line belongs to the top of each row but the first, so it separates rows without one
        // above the list.
        if (row > 0)
            painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), theme.border);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRect glyph(rect.left() + kBrowseRowPadding, rect.top(), ChannelGlyph::kSlotWidth,
                          rect.height());
        painter.setFont(ChannelGlyph::glyphFont(c.isPrivate()));
        painter.setPen(theme.text);
        painter.drawText(glyph, Qt::AlignCenter, ChannelGlyph::glyphText(c.isPrivate()));

        // buttonRect() works in row coordinates; the shift moves the button to where this row lies
        // in the viewport.
        const QRect button = buttonRect(rect.size()).translated(rect.topLeft());
        // QRect::right() is the last pixel inside the rectangle, so the 1 steps just past the
        // glyph's slot before the gap.
        const int textLeft = glyph.right() + 1 + metrics::gap;
        const int textWidth = button.left() - metrics::gap * 2 - textLeft;
        const QFont nameFont = TextStyle::labelStrong.font();
        const QFont metaFont = TextStyle::small.font();
        const QFontMetrics nameMetrics(nameFont);
        const QFontMetrics metaMetrics(metaFont);
        // Centres the two lines and the 2 pixels between them. In a row 60 high with lines of 18
        // and 14, top is (60 - 18 - 14 - 2) / 2 = 13; the meta line starts at 33 and ends at 47,
        // which leaves 13 below as well.
        const int top = rect.top() + (rect.height() - nameMetrics.height() - metaMetrics.height() - 2) / 2;
        painter.setFont(nameFont);
        painter.setPen(theme.text);
        painter.drawText(QRect(textLeft, top, textWidth, nameMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         nameMetrics.elidedText(c.name(), Qt::ElideRight, textWidth));
        painter.setFont(metaFont);
        painter.setPen(theme.textMuted);
        painter.drawText(QRect(textLeft, top + nameMetrics.height() + 2, textWidth, metaMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         metaMetrics.elidedText(metaText(c), Qt::ElideRight, textWidth));

        QPainterPath pill;
        // The half pixel inset puts the one pixel outline on whole pixels, so it stays crisp under
        // antialiasing.
        pill.addRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), metrics::radius, metrics::radius);
        painter.setFont(TextStyle::smallStrong.font());
        if (c.isMember()) {
            painter.setPen(theme.border);
            painter.setBrush(theme.mutedSurface);
            painter.drawPath(pill);
            painter.setPen(theme.textMuted);
            painter.drawText(button, Qt::AlignCenter, QStringLiteral("Joined"));
            return;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(fixedColor(kConfirmGreen));
        painter.drawPath(pill);
        // The green button stays while its join runs and only the word gives way to the spinner,
        // so the row does not change its shape.
        if (m_owner->isJoining(c.id())) {
            const int side = 16;
            const QRectF arc(button.center().x() - side / 2.0, button.center().y() - side / 2.0, side, side);
            paintSpinnerArc(painter, arc, fixedColor(kInkOnFill), m_spin->currentValue().toInt());
        } else {
            painter.setPen(fixedColor(kInkOnFill));
            painter.drawText(button, Qt::AlignCenter, QStringLiteral("Join"));
        }
    }

private:
    // The member count, followed by the topic if there is one, as in "12 members · Release
    // planning". Painting and the spoken name both use it, so they agree.
    static QString metaText(const Conversation& c)
    {
        QString meta = memberCount(c.memberCount());
        if (!c.topic().isEmpty())
            meta += QStringLiteral(" · ") + c.topic();
        return meta;
    }
    static QRect buttonRect(const QSize& size)
    {
        // At the right end and centred in height: a row of 560 by 60 gives left 560 - 20 - 72 =
        // 468 and top (60 - 30) / 2 = 15.
        return {size.width() - kBrowseRowPadding - kBrowseButtonWidth,
                (size.height() - kBrowseButtonHeight) / 2, kBrowseButtonWidth, kBrowseButtonHeight};
    }
    // The area reported for the meta line, roughly the lower half of the row: for a height of 60
    // it starts at 30 and is 22 high. paintRow() places the text by its font metrics instead, so
    // changing this does not move what is drawn. The width stops at 0 for a row too narrow to hold
    // any text.
    static QRect metaRect(const QSize& size)
    {
        const int left = kBrowseRowPadding + ChannelGlyph::kSlotWidth + metrics::gap;
        return {left, size.height() / 2, std::max(0, buttonRect(size).left() - metrics::gap - left),
                size.height() / 2 - 8};
    }

    ChannelBrowser* m_owner;
    QVariantAnimation* m_spin;
};

ChannelBrowser::ChannelBrowser(AppState* state, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
{
    setObjectName(keys::channelBrowser);
    setWindowTitle(QStringLiteral("Browse channels"));
    setAccessibleName(QStringLiteral("Browse channels"));
    setFixedWidth(kBrowserWidth);
    setMaximumHeight(kBrowserHeight);
    const OstrelTheme& theme = OstrelTheme::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(metrics::dialogGapWide);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("Browse channels"), this);
    title->setObjectName(keys::browseTitle);
    title->setFont(TextStyle::titleLarge.font());
    titles->addWidget(title);
    m_count = new QLabel(this);
    m_count->setObjectName(keys::browseCount);
    m_count->setFont(TextStyle::caption.font());
    m_count->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textMuted)));
    titles->addWidget(m_count);
    header->addLayout(titles, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(keys::browseClose);
    close->setToolTip(QStringLiteral("Close"));
    close->setText(icons::glyph(icons::close));
    close->setFont(TextStyle::icon.font());
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    auto* fieldRow = new QHBoxLayout;
    auto* icon = new QLabel(icons::glyph(icons::search), this);
    icon->setFont(TextStyle::iconSmall.font());
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textMuted)));
    fieldRow->addWidget(icon);
    m_search = new QLineEdit(this);
    m_search->setObjectName(keys::browseSearchField);
    m_search->setPlaceholderText(QStringLiteral("Search by name or topic"));
    m_search->setFont(TextStyle::body.font());
    fieldRow->addWidget(m_search, 1);
    column->addLayout(fieldRow);

    m_error = new QLabel(this);
    m_error->setObjectName(keys::browseError);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setFont(TextStyle::caption.font());
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(fixedColor(kAlertRed))));
    // The line's room is kept while it is hidden: an error coming or going never moves the rows
    // under the pointer.
    m_error->setFixedHeight(QFontMetrics(m_error->font()).height());
    // Qt drops a hidden widget from its layout unless the size policy says to retain its size.
    QSizePolicy keepRoom = m_error->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_error->setSizePolicy(keepRoom);
    m_error->hide();
    column->addWidget(m_error);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(theme.border)));
    column->addWidget(divider);

    // The order in which pages are added gives them their numbers: 0 for loading, 1 for the empty
    // text, 2 for the list. rebuild() selects them by these numbers, so a new page belongs at the
    // end.
    m_body = new QStackedWidget(this);
    auto* loading = new QWidget(m_body);
    loading->setObjectName(keys::browseLoading);
    loading->setFixedHeight(kBodyHeight);
    auto* loadingLayout = new QVBoxLayout(loading);
    m_spinner = new Spinner(20, loading);
    loadingLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_body->addWidget(loading);
    m_empty = new QLabel(m_body);
    m_empty->setObjectName(keys::browseEmpty);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFixedHeight(kBodyHeight);
    m_empty->setFont(TextStyle::body.font());
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textMuted)));
    m_body->addWidget(m_empty);
    m_list = new ChannelBrowserList(this);
    m_list->setMinimumHeight(kBodyHeight);
    m_body->addWidget(m_list);
    column->addWidget(m_body, 1);

    connect(m_search, &QLineEdit::textChanged, this, &ChannelBrowser::rebuild);
    connect(m_list, &FindRowList::activated, this, &ChannelBrowser::rowActivated);
    resize(kBrowserWidth, kBrowserHeight);
    // Everything rebuild() touches exists from here on. It must run before load(), which itself
    // calls rebuild() to show the loading page.
    rebuild();
    m_search->setFocus();
    // A QCoro task runs at once up to its first suspension, so the loading page is already chosen
    // when the constructor returns.
    startDetached(this, load());
}

// Derives all that shows from m_channels, the search text, m_loading, m_joining and the error
// text. Code that changes one of these calls this afterwards and leaves the widgets alone.
void ChannelBrowser::rebuild()
{
    // The filter runs here, synchronously, on every change of the field: what shows is always the
    // answer for the field's current text.
    m_visible = m_channels ? filterBrowsedChannels(*m_channels, m_search->text()) : QList<Conversation>();
    m_count->setVisible(!m_loading);
    // A search of nothing but spaces does not count as filtering, so the plain total shows then.
    m_count->setText(channelCount(m_visible.size(), m_channels ? m_channels->size() : 0,
                                  m_channels && !m_search->text().trimmed().isEmpty()));
    // The error line shows exactly when it has text, so setting or clearing the text followed by a
    // rebuild is enough.
    m_error->setVisible(!m_error->text().isEmpty());
    // Runs after m_visible is replaced, as the list reads its row count from there.
    m_list->sync(!m_joining.isEmpty());
    // Loading is tested first: the visible list is empty at that time too and would otherwise pick
    // the empty page.
    if (m_loading) {
        m_body->setCurrentIndex(0);
    } else if (m_visible.isEmpty()) {
        // Tells a search without a match from a list that has no channels at all.
        m_empty->setText(m_channels && !m_channels->isEmpty()
                             ? QStringLiteral("No channels match that search.")
                             : QStringLiteral("There are no public channels yet."));
        m_body->setCurrentIndex(1);
    } else {
        m_body->setCurrentIndex(2);
    }
}

// Fetches the channel list and shows the result or an error. A missing state or service leaves the
// result unset just as an exception does, so both end in the same message.
QCoro::Task<> ChannelBrowser::load()
{
    QPointer<ChannelBrowser> self(this);
    QPointer<AppState> state = m_state;
    m_loading = true;
    m_error->clear();
    rebuild();
    // The result waits in a local until the dialog is known to be alive; members must not be
    // touched between the wait and the check of self.
    std::optional<QList<Conversation>> loaded;
    try {
        if (state && state->api())
            loaded = co_await state->api()->browse();
    } catch (...) {
        qCDebug(lcUi, "loading the channel list failed");
    }
    if (!self)
        co_return;
    if (loaded) {
        // Sorted once before being stored, so typing in the search field does not sort again.
        sortBrowsedChannels(*loaded);
        m_channels = std::move(loaded);
    } else {
        m_error->setText(QStringLiteral("Could not load the channel list."));
    }
    m_loading = false;
    rebuild();
}

// Handles a click or key on a row. The key tells which part was activated; for a channel the
// member is already in, any part of the row opens it.
void ChannelBrowser::rowActivated(int row, const QString& key)
{
    // The index comes from the list, so it is checked against the rows visible now.
    if (row < 0 || row >= m_visible.size())
        return;
    // A copy, not a reference: join() rebuilds before its first wait and replaces m_visible, which
    // would leave a reference dangling.
    const Conversation c = m_visible.at(row);
    if (c.isMember()) {
        go(c.id());
        return;
    }
    // Rows of channels the member is not in answer only through their Join button.
    if (key == keys::browseJoin(c.id()) && !m_joining.contains(c.id()))
        startDetached(this, join(c.id()));
}

void ChannelBrowser::go(const QString& id)
{
    // The state is taken before accept() closes the dialog, and the selection is started without
    // the dialog as context because it has to go on after the dialog is gone.
    QPointer<AppState> state = m_state;
    accept();
    if (state)
        startDetached(state->select(id));
}

// Joins a channel, then reloads the conversations, selects it and closes the dialog. On failure
// the dialog stays open, shows the reason and offers the button again. The id is taken by value
// since the caller's copy is gone once this suspends.
QCoro::Task<> ChannelBrowser::join(QString id)
{
    QPointer<ChannelBrowser> self(this);
    QPointer<AppState> state = m_state;
    if (!state || !state->api())
        co_return;
    // Marked before the request goes out, so the rebuild shows the spinner at once and a repeated
    // press is ignored.
    m_joining.insert(id);
    m_error->clear();
    rebuild();
    std::exception_ptr failure;
    try {
        co_await state->api()->joinChannel(id);
    } catch (...) {
        qCDebug(lcUi, "joining a channel failed");
        // The exception is kept instead of being handled here, because the dialog may be gone by
        // now and is checked further down.
        failure = std::current_exception();
    }
    // Joined: the reload and the selection after it are not the join, and their failure is not a
    // failed join (the sidebar catches up with the next reload).
    if (!failure && state) {
        try {
            // The reload comes before the selection, so the channel is selected against the fresh
            // list. The state is checked again between the two, as it can vanish during the first
            // wait.
            co_await state->refreshConversations();
            if (state)
                co_await state->select(id);
        } catch (...) {
            qCDebug(lcUi, "opening a joined channel failed");
        }
    }
    if (!self)
        co_return;
    // The id is not taken out of m_joining here, since the dialog closes and its state goes with
    // it.
    if (!failure) {
        accept();
        co_return;
    }
    // Removing the id before the rebuild stops the spinner, unless another join still runs, and
    // turns the button back to "Join" for another try.
    m_joining.remove(id);
    m_error->setText(joinFailureText(failure));
    rebuild();
}

void ChannelBrowser::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), OstrelTheme::of(this).popoverSurface);
}

// Opens the browser as a modal dialog and returns without waiting for it. It deletes itself when
// closed, so a caller must not keep the returned pointer beyond that.
ChannelBrowser* showChannelBrowser(QWidget* parent, AppState* state)
{
    auto* dialog = new ChannelBrowser(state, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dimBehind(dialog);
    dialog->open();
    return dialog;
}

QMenu* showAddChannelsMenu(QWidget* screen, AppState* state, const QPoint& globalPos)
{
    auto* menu = new QMenu(screen);
    menu->setObjectName(keys::addChannelsMenu);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The actions may fire after the screen or the state is gone, so the handlers hold guarded
    // pointers. They give the screen as parent to the dialogs, not the menu, which deletes itself
    // on closing and would take its children along.
    QPointer<QWidget> host(screen);
    QPointer<AppState> store(state);
    QAction* create = menu->addAction(QStringLiteral("Create a new channel"));
    create->setObjectName(keys::menuCreateChannel);
    create->setData(QStringLiteral("create"));
    QObject::connect(create, &QAction::triggered, menu, [host, store] {
        if (host)
            showNewChannelDialog(host, store);
    });
    QAction* browse = menu->addAction(QStringLiteral("Browse channels"));
    browse->setObjectName(keys::menuBrowseChannels);
    browse->setData(QStringLiteral("browse"));
    // If the state has gone by then, the browser still opens and reports that the channel list
    // could not be loaded.
    QObject::connect(browse, &QAction::triggered, menu, [host, store] {
        if (host)
            showChannelBrowser(host, store);
    });
    styleActionMenu(menu);
    popupInWindow(menu, globalPos, screen);
    return menu;
}

// Defined after ChannelBrowserList because turning the pointer into one to its base needs the
// complete class, which this source file holds.
FindRowList* ChannelBrowser::list() const
{
    return m_list;
}

} // namespace ostrel
