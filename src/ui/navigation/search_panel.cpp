/*
 * Runs message searches and shows their hits, along with the members that match the same query,
 * the saved searches and the filter chips. runSearch records the query and starts the coroutine
 * search(), which stores the answer in m_results and m_failure and then calls the sync methods.
 * Those methods redraw their widgets from these fields and from AppState, which also holds the
 * selected tab. syncPeople has to run before syncHeader, syncTabs and syncBody, because they read
 * the people list it fills. Opening a hit, retrying and running a saved search leave the panel as
 * signals, and store changes come back through storeChanged.
 */
#include "navigation/search_panel.h"

#include "api_error.h"
#include "app_state.h"
#include "common/confirm_button.h"
#include "common/element_keys.h"
#include "common/glyph_icon.h"
#include "common/kavro_avatar.h"
#include "common/material_icons.h"
#include "common/modal_barrier.h"
#include "common/notices.h"
#include "common/plain_text.h"
#include "common/spinner.h"
#include "common/ui_log.h"
#include "content/content_source.h"
#include "content/message_content_view.h"
#include "detached.h"
#include "kavro_api.h"
#include "message_clock.h"
#include "navigation/find_colors.h"
#include "navigation/find_row_list.h"
#include "search_rules.h"
#include "store_changes.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"
#include "theme/theme_scope.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace ostrel {

namespace {

constexpr int kSearchHeaderHeight = 49;
constexpr int kSearchInset = 20;
constexpr int kHitAvatar = 30;
constexpr int kPersonAvatar = 28;
constexpr int kPersonRowHeight = 52;
constexpr int kNoticeMs = 4000;

// A count of zero leaves the label bare, so an empty tab reads "People" and one with three matches
// reads "People  3".
QString tabLabel(const QString& label, qsizetype count)
{
    return count >= 1 ? label + QStringLiteral("  ") + QString::number(count) : label;
}

// "Search failed", with the code and status of a refusal.
QString searchFailureText(const std::exception_ptr& failure)
{
    // A refusal with code abc and status 403 reads "Search failed (abc, http 403)". A failure that
    // is no API refusal falls through to the plain sentence.
    if (const auto refusal = apiErrorOf(failure))
        return QStringLiteral("Search failed (%1, http %2)").arg(refusal->code()).arg(refusal->statusCode());
    return QStringLiteral("Search failed");
}

// The text is set as plain text, and the colour is given as a function of the theme, so it can be
// worked out again when the palette changes.
QLabel* mutedLabel(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* label = new QLabel(parent);
    setPlainLabelText(label, text);
    label->setFont(style.font());
    setThemedStyleSheet(
        label, [](const OstrelTheme& t) { return QStringLiteral("color: %1;").arg(cssColor(t.textMuted)); });
    return label;
}

// The initial a person's avatar shows: the first character of the display name, else of the
// e-mail, upper-cased; "?" when both are empty.
QString personInitial(const User& user)
{
    const QString& source = user.displayName().isEmpty() ? user.email() : user.displayName();
    if (source.isEmpty())
        return QStringLiteral("?");
    // A character outside the basic plane, such as an emoji, takes two QChars, and taking one
    // would leave half a character. "😀bob" therefore gives a length of 2 and "bob" a length of 1.
    // The size test covers a name that is a single unpaired surrogate.
    const qsizetype length = source.at(0).isHighSurrogate() && source.size() > 1 ? 2 : 1;
    return source.left(length).toUpper();
}

// One hit: where it was said, who said it and when, and the headline. The whole row is the click
// target; it takes the hover colour while the pointer is over it.
class SearchHitRow : public QWidget
{
public:
    // Author, place and clock format are read once, while the row is built. `state` may be null,
    // in which case the fallbacks below apply. The row itself keeps nothing but the click handler.
    SearchHitRow(AppState* state, const SearchHit& hit, std::function<void()> onClick, QWidget* parent)
        : QWidget(parent)
        , m_onClick(std::move(onClick))
    {
        setObjectName(keys::searchHit(hit.ts()));
        // Makes Qt repaint the row when the pointer enters or leaves. paintEvent depends on this,
        // since it decides by underMouse() whether to fill.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        const OstrelTheme& theme = OstrelTheme::of(this);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(kSearchInset, 10, kSearchInset, 10);
        column->setSpacing(4);

        auto* where = new QLabel(this);
        // Direct messages come without a channel name: they go by their members, as in the sidebar.
        QString place = hit.channelName();
        // If no conversation has the hit's channel id, the place stays empty and the label shows
        // its prefix alone.
        if (place.isEmpty() && state) {
            for (const Conversation& c : state->conversations()) {
                if (c.id() == hit.channel())
                    place = state->sidebarLabel(c);
            }
        }
        // A public hit in "general" reads "# general". The name is set as plain text, so markup
        // characters in it show as typed.
        setPlainLabelText(where, (hit.isPrivate() ? QStringLiteral("🔒 ") : QStringLiteral("# ")) + place);
        where->setFont(TextStyle::smallStrong.font());
        setThemedStyleSheet(where, [](const OstrelTheme& t) {
            return QStringLiteral("color: %1;").arg(cssColor(t.textMuted));
        });
        column->addWidget(where);

        auto* body = new QHBoxLayout;
        body->setSpacing(metrics::find::authorGap);
        // An author the store doesn't know still gets a row, with "?" in the avatar and "unknown"
        // as the name.
        const std::optional<User> author = state ? state->user(hit.user()) : std::nullopt;
        auto* avatar =
            new KavroAvatar(hit.user(), author ? author->initials() : QStringLiteral("?"), kHitAvatar, this);
        body->addWidget(avatar, 0, Qt::AlignTop);
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        auto* byline = new QHBoxLayout;
        byline->setSpacing(metrics::gap);
        auto* name = new QLabel(this);
        setPlainLabelText(name, author ? author->displayName() : QStringLiteral("unknown"));
        name->setFont(theme.senderName.font());
        setThemedStyleSheet(name, [](const OstrelTheme& t) {
            return QStringLiteral("color: %1;").arg(cssColor(t.senderName.color));
        });
        byline->addWidget(name, 0, Qt::AlignBaseline);
        const bool clock24h = state && state->prefs().clock24h();
        auto* time = new QLabel(formatAbsoluteTime(searchHitTime(hit.ts()), clock24h), this);
        time->setFont(theme.timestamp.font());
        setThemedStyleSheet(time, [](const OstrelTheme& t) {
            return QStringLiteral("color: %1;").arg(cssColor(t.timestamp.color));
        });
        byline->addWidget(time, 0, Qt::AlignBaseline);
        byline->addStretch(1);
        text->addLayout(byline);
        // Only the headline's <mark> runs are markup; everything else in it is shown as text.
        auto* headline = new MessageContentView(state, this);
        headline->setObjectName(keys::searchHitHeadline(hit.ts()));
        ContentSource source;
        source.ts = hit.ts();
        source.text = hit.headline();
        source.headline = true;
        headline->setSource(source);
        // Lets presses and hover pass through the headline to the row beneath. Otherwise the text
        // would be a dead area in the middle of the click target.
        headline->setAttribute(Qt::WA_TransparentForMouseEvents);
        text->addWidget(headline);
        body->addLayout(text, 1);
        column->addLayout(body);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!underMouse())
            return;
        QPainter p(this);
        p.fillRect(rect(), OstrelTheme::of(this).hover);
    }
    // QWidget ignores presses by default, which would hand the press, and the release after it, to
    // the parent. Accepting it makes this row the one that receives the release.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Releasing outside the row cancels the click, so a press can be taken back by dragging
        // away. The handler is tested because calling an empty std::function throws. The call
        // comes last because openHit asks for the panel to close, and this row can go with it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

// "Save this search": a name for the current query.
class SaveSearchDialog : public QDialog
{
public:
    // The query is the suggested name, and it starts out selected so that typing replaces it. The
    // dialog accepts whatever is in the field; askToSave trims the name and ignores a blank one.
    SaveSearchDialog(const QString& query, QWidget* parent)
        : QDialog(parent)
    {
        setObjectName(keys::saveSearchDialog);
        setWindowTitle(QStringLiteral("Save this search"));
        setFixedWidth(420);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 18, 20, 16);
        column->setSpacing(10);
        auto* title = new QLabel(QStringLiteral("Save this search"), this);
        title->setFont(TextStyle::title.font());
        column->addWidget(title);
        auto* label = new QLabel(QStringLiteral("Name"), this);
        label->setFont(TextStyle::captionStrong.font());
        column->addWidget(label);
        m_field = new QLineEdit(query, this);
        m_field->setObjectName(keys::saveSearchName);
        m_field->setPlaceholderText(QStringLiteral("e.g. My mentions"));
        m_field->setFont(TextStyle::body.font());
        m_field->selectAll();
        connect(m_field, &QLineEdit::returnPressed, this, &QDialog::accept);
        column->addWidget(m_field);
        auto* actions = new QHBoxLayout;
        actions->addStretch(1);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter presses the
        // default one. Cancel comes first, so it would react to an Enter that the field already
        // handles as accept. Save is switched off for the same reason.
        cancel->setAutoDefault(false);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        actions->addWidget(cancel);
        auto* save = new QPushButton(QStringLiteral("Save"), this);
        save->setObjectName(keys::saveSearchConfirm);
        save->setAutoDefault(false);
        styleConfirmButton(save);
        connect(save, &QPushButton::clicked, this, &QDialog::accept);
        actions->addWidget(save);
        column->addLayout(actions);
        m_field->setFocus();
    }
    [[nodiscard]] QString name() const { return m_field->text(); }

private:
    QLineEdit* m_field;
};

} // namespace

// The People tab's members: avatar, display name and, when it differs, the real name.
class PeopleList : public FindRowList
{
public:
    explicit PeopleList(QWidget* parent)
        : FindRowList(kPersonRowHeight, parent)
    {
        setObjectName(keys::peopleResults);
    }
    // The members are replaced before the row count, because the row methods index m_people
    // directly. Keeping the count equal to the list's size is what keeps their at() calls in
    // range.
    void setPeople(QList<User> people)
    {
        m_people = std::move(people);
        setRowCount(int(m_people.size()));
    }
    [[nodiscard]] const QList<User>& people() const { return m_people; }

protected:
    [[nodiscard]] QString rowKey(int row) const override { return keys::person(m_people.at(row).id()); }
    // Uses the same test as paintRow for whether the real name is added, so the two should change
    // together. A member shown as "Ann" with the real name "Ann Lee" gives "Ann, Ann Lee"; equal
    // names are given once.
    [[nodiscard]] QString rowSpokenName(int row) const override
    {
        const User& u = m_people.at(row);
        const bool subtitle = !u.realName().isEmpty() && u.realName() != u.displayName();
        return subtitle ? u.displayName() + QStringLiteral(", ") + u.realName() : u.displayName();
    }
    void paintRow(QPainter& painter, int row, const QRect& rect, bool) override
    {
        const OstrelTheme& theme = OstrelTheme::of(this);
        const User& u = m_people.at(row);
        painter.fillRect(rect, theme.surface);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centred in the row: a height of 52 and an avatar of 28 leave 12 pixels above and below.
        // A QRectF's right() is left plus width, so in a row starting at 0 the avatar ends at
        // exactly 48.
        const QRectF avatar(rect.left() + kSearchInset, rect.top() + (rect.height() - kPersonAvatar) / 2.0,
                            kPersonAvatar, kPersonAvatar);
        paintMemberAvatar(painter, avatar, u.id(), personInitial(u));
        const int left = int(avatar.right()) + metrics::gap + 4;
        const int width = rect.right() - kSearchInset - left;
        const bool subtitle = !u.realName().isEmpty() && u.realName() != u.displayName();
        const QFont titleFont = TextStyle::labelStrong.font();
        const QFont subFont = TextStyle::small.font();
        const QFontMetrics tm(titleFont);
        const QFontMetrics sm(subFont);
        // One or two lines are centred as a block. With line heights of 18 and 15, a row with a
        // subtitle has a block of 18 + 15 + 2 = 35 and starts 8 pixels down; without one it starts
        // 17 down.
        const int blockHeight = tm.height() + (subtitle ? sm.height() + 2 : 0);
        const int top = rect.top() + (rect.height() - blockHeight) / 2;
        painter.setFont(titleFont);
        painter.setPen(theme.text);
        painter.drawText(QRect(left, top, width, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         tm.elidedText(u.displayName(), Qt::ElideRight, width));
        if (subtitle) {
            painter.setFont(subFont);
            painter.setPen(theme.textMuted);
            painter.drawText(QRect(left, top + tm.height() + 2, width, sm.height()),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             sm.elidedText(u.realName(), Qt::ElideRight, width));
        }
    }

private:
    QList<User> m_people;
};

// Builds each fixed widget once and leaves the content to the sync methods called at the end.
// `state` may be null: the panel then shows its idle page and listens to no store.
SearchPanel::SearchPanel(AppState* state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(keys::searchPanel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: title, count, Save, close.
    auto* header = new QWidget(this);
    header->setFixedHeight(kSearchHeaderHeight);
    // The style rule below selects by this name, so the two must match. A bare border rule would
    // also apply to the labels and buttons inside the header.
    header->setObjectName(QStringLiteral("search-header"));
    setThemedStyleSheet(header, [](const OstrelTheme& t) {
        return QStringLiteral("#search-header { border-bottom: 1px solid %1; }").arg(cssColor(t.border));
    });
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(kSearchInset, 0, 12, 0);
    headerRow->setSpacing(metrics::gap);
    auto* title = new QLabel(QStringLiteral("Search results"), header);
    title->setObjectName(keys::searchTitle);
    title->setFont(TextStyle::titleSmall.font());
    headerRow->addWidget(title);
    m_count = mutedLabel({}, TextStyle::caption, header);
    m_count->setObjectName(keys::searchCount);
    headerRow->addWidget(m_count);
    headerRow->addStretch(1);
    m_save = new QPushButton(QStringLiteral("Save"), header);
    m_save->setObjectName(keys::searchSave);
    // The icon is a pixmap with its colour already drawn in, so a style sheet can't recolour it.
    // It is drawn again for each theme instead.
    followTheme(m_save, [this](const OstrelTheme& t) {
        m_save->setIcon(
            QIcon(glyphPixmap(icons::starOutline, metrics::iconSmall, t.text, false, devicePixelRatioF())));
    });
    m_save->setFlat(true);
    m_save->setFont(TextStyle::labelStrong.font());
    m_save->setCursor(Qt::PointingHandCursor);
    connect(m_save, &QPushButton::clicked, this, &SearchPanel::askToSave);
    headerRow->addWidget(m_save);
    auto* close = new QToolButton(header);
    close->setObjectName(keys::searchClose);
    close->setToolTip(QStringLiteral("Close search"));
    close->setText(icons::glyph(icons::close));
    close->setFont(TextStyle::iconSmall.font());
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &SearchPanel::closeRequested);
    headerRow->addWidget(close);
    column->addWidget(header);

    // Saved searches.
    m_savedStrip = new QWidget(this);
    m_savedStrip->setObjectName(keys::savedSearchesStrip);
    m_savedRow = new QHBoxLayout(m_savedStrip);
    m_savedRow->setContentsMargins(kSearchInset, 8, kSearchInset, 0);
    m_savedRow->setSpacing(6);
    column->addWidget(m_savedStrip);

    // Result tabs.
    auto* tabs = new QHBoxLayout;
    tabs->setContentsMargins(kSearchInset, 6, kSearchInset, 0);
    tabs->setSpacing(16);
    const auto makeTab = [this, tabs](const QString& id, SearchTab tab) {
        auto* button = new QPushButton(this);
        button->setObjectName(keys::searchTab(id));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        // The click just writes the tab to the store. The tabs and the body follow when the store
        // reports the change and storeChanged runs.
        connect(button, &QPushButton::clicked, this, [this, tab] {
            if (m_state)
                m_state->setSearchTab(tab);
        });
        tabs->addWidget(button);
        return button;
    };
    m_messagesTab = makeTab(QStringLiteral("messages"), SearchTab::messages);
    m_peopleTab = makeTab(QStringLiteral("people"), SearchTab::people);
    tabs->addStretch(1);
    column->addLayout(tabs);
    auto* tabRule = new QFrame(this);
    tabRule->setFixedHeight(1);
    setThemedStyleSheet(tabRule, [](const OstrelTheme& t) {
        return QStringLiteral("background: %1;").arg(cssColor(t.border));
    });
    column->addWidget(tabRule);

    // Filter chips.
    m_chips = new QWidget(this);
    m_chips->setObjectName(keys::searchFilterChips);
    m_chipsRow = new QHBoxLayout(m_chips);
    m_chipsRow->setContentsMargins(kSearchInset, 8, kSearchInset, 0);
    m_chipsRow->setSpacing(6);
    column->addWidget(m_chips);

    // Bodies.
    m_body = new QStackedWidget(this);
    m_progress = new QWidget(m_body);
    m_progress->setObjectName(keys::searchProgress);
    auto* progressLayout = new QVBoxLayout(m_progress);
    auto* spinner = new Spinner(28, m_progress);
    followTheme(spinner, [spinner](const OstrelTheme& t) { spinner->setInk(t.brand); });
    progressLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_body->addWidget(m_progress);

    m_hitsArea = new QScrollArea(m_body);
    m_hitsArea->setObjectName(keys::searchResults);
    // The hit column takes the viewport's width, so long headlines have to fit the panel instead
    // of scrolling sideways.
    m_hitsArea->setWidgetResizable(true);
    m_hitsArea->setFrameShape(QFrame::NoFrame);
    m_hitsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body->addWidget(m_hitsArea);

    m_empty = new QWidget(m_body);
    m_empty->setObjectName(keys::searchEmpty);
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addStretch(1);
    auto* emptyIcon = new QLabel(m_empty);
    followTheme(emptyIcon, [emptyIcon](const OstrelTheme& t) {
        emptyIcon->setPixmap(
            glyphPixmap(icons::searchOff, 40, t.textMuted, false, emptyIcon->devicePixelRatioF()));
    });
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    m_emptyText = new QLabel(m_empty);
    // This label repeats the query the member typed. Without a fixed format QLabel guesses, and a
    // query such as <b>x</b> would be shown as markup.
    m_emptyText->setTextFormat(Qt::PlainText);
    m_emptyText->setFont(TextStyle::bodyStrong.font());
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    emptyColumn->addWidget(m_emptyText);
    auto* hint = mutedLabel(QStringLiteral("Try in:#channel, from:@someone, or \"an exact phrase\""),
                            TextStyle::caption, m_empty);
    hint->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(hint);
    // Beside the empty state when the search itself failed: what went wrong and a way to retry.
    auto* failedRow = new QHBoxLayout;
    failedRow->addStretch(1);
    m_failed = new QLabel(m_empty);
    m_failed->setObjectName(keys::searchFailed);
    m_failed->setTextFormat(Qt::PlainText);
    m_failed->setFont(TextStyle::caption.font());
    m_failed->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(fixedColor(kAlertRed))));
    failedRow->addWidget(m_failed);
    m_retry = new QPushButton(QStringLiteral("Retry"), m_empty);
    m_retry->setObjectName(keys::searchRetry);
    m_retry->setAutoDefault(false);
    // m_query is read at the click, not when the button is made, so a retry repeats the latest
    // query.
    connect(m_retry, &QPushButton::clicked, this, [this] { emit searchRequested(m_query); });
    failedRow->addWidget(m_retry);
    failedRow->addStretch(1);
    emptyColumn->addLayout(failedRow);
    // With a stretch of 1 above and 2 below, the content sits a third of the way down the spare
    // height: of 300 spare pixels, 100 go above it and 200 below.
    emptyColumn->addStretch(2);
    m_body->addWidget(m_empty);

    m_idle = mutedLabel(QStringLiteral("Search messages"), TextStyle::body, m_body);
    m_idle->setObjectName(keys::searchIdle);
    m_idle->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_idle);

    m_peopleEmpty = mutedLabel({}, TextStyle::body, m_body);
    m_peopleEmpty->setObjectName(keys::peopleEmpty);
    m_peopleEmpty->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_peopleEmpty);
    m_people = new PeopleList(m_body);
    connect(m_people, &FindRowList::activated, this, &SearchPanel::closeRequested);
    m_body->addWidget(m_people);
    column->addWidget(m_body, 1);

    if (state)
        connect(state, &AppState::changed, this, &SearchPanel::storeChanged);
    // The tabs, the chips and the saved searches are styled in the palette's colours when made.
    connect(&ThemeScope::instance(), &ThemeScope::changed, this, [this] {
        syncSaved();
        syncTabs();
        syncChips();
    });
    syncHeader();
    syncSaved();
    syncHits();
    syncPeople();
    // The count can come from the people list, so the header is synced after syncPeople has filled
    // it.
    syncHeader();
    syncTabs();
    syncChips();
    syncBody();
}

// A blank query changes nothing: the earlier query and its results stay. Any other query is shown
// as running at once, while the results of the one before stay in m_results until the answer
// arrives.
void SearchPanel::runSearch(const QString& text)
{
    const QString query = text.trimmed();
    if (query.isEmpty())
        return;
    m_query = query;
    m_searching = true;
    // Taking a new number makes the searches still under way outdated; search() compares its own
    // number when its answer comes.
    const quint64 number = m_sequence.next();
    // People are matched from the store without waiting for the server, so their tab is up to date
    // before the message search answers. m_query must already be set, since syncPeople reads it.
    syncPeople();
    syncHeader();
    syncTabs();
    syncBody();
    startDetached(this, search(query, number));
}

// The parameters are taken by value because the coroutine outlives the call that started it, and
// references could dangle after the first suspension. The panel may be destroyed during the wait,
// so `self` is tested before any member is used again.
QCoro::Task<> SearchPanel::search(QString query, quint64 number)
{
    QPointer<SearchPanel> self(this);
    QPointer<AppState> state = m_state;
    std::optional<SearchResults> answer;
    QString failure;
    try {
        // Thrown inside the try so that a missing client ends the same way as a failed request,
        // with a failure text and the Retry button.
        if (!state || !state->api())
            throw std::runtime_error("no client");
        answer = co_await state->api()->search(query);
    } catch (...) {
        qCDebug(lcUi, "a search failed");
        failure = searchFailureText(std::current_exception());
    }
    // Only the answer to the latest query is shown; older ones arriving late are dropped.
    if (!self)
        co_return;
    // If search 1 answers after search 2 has started, 1 is no longer the latest and its answer is
    // dropped. m_searching is left alone here, because it belongs to the newer search, which may
    // still be running.
    if (!m_sequence.isLatest(number)) {
        emit answerHandled(false);
        co_return;
    }
    // A failed search stores empty results instead of none. syncBody reads a missing value as
    // "nothing searched yet" and would show the idle page, hiding the failure text and Retry.
    m_results = answer ? *answer : SearchResults();
    m_failure = failure;
    m_searching = false;
    // The sync methods read the three fields set above, so they come after them. The people list
    // needs no refresh, as runSearch has already matched it against this query.
    syncHeader();
    syncHits();
    syncTabs();
    syncChips();
    syncBody();
    emit answerHandled(true);
}

// People are matched again before the header and tabs are redrawn, so that the counts belong to
// the new list. The hit rows are not rebuilt here.
void SearchPanel::storeChanged(const ChangeSet& what)
{
    if (what.has(StoreChange::sideData))
        syncSaved();
    if (what.has(StoreChange::members))
        syncPeople();
    if (what.hasAny(StoreChange::prefs | StoreChange::members)) {
        syncHeader();
        syncTabs();
        syncChips();
        syncBody();
    }
}

void SearchPanel::syncHeader()
{
    // The count is the tab's own (the one its label shows); a failed search counts nothing, it
    // says it failed.
    const bool people = m_state && m_state->searchTab() == SearchTab::people;
    const qsizetype count = people ? m_people->people().size() : m_results ? m_results->messages().size() : 0;
    // Hidden until the first answer has arrived, so that an unasked search doesn't claim "0
    // results".
    m_count->setVisible(m_results.has_value() && m_failure.isEmpty());
    m_count->setText(count == 1 ? QStringLiteral("1 result") : QStringLiteral("%1 results").arg(count));
    m_save->setVisible(!m_query.isEmpty());
}

void SearchPanel::syncSaved()
{
    // takeAt hands over the layout item but not its widget, so each is disposed of separately; the
    // stretch at the end has no widget. The chips go through deleteLater because a rebuild may be
    // set off by a click on one of their own buttons, which must survive until its signal has
    // returned.
    while (QLayoutItem* item = m_savedRow->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    const QList<SavedSearch> saved = m_state ? m_state->savedSearches() : QList<SavedSearch>();
    m_savedStrip->setVisible(!saved.isEmpty());
    const OstrelTheme& theme = OstrelTheme::of(this);
    for (const SavedSearch& s : saved) {
        auto* chip = new QWidget(m_savedStrip);
        chip->setObjectName(QStringLiteral("saved-chip-holder"));
        // The selector keeps the border off the two buttons inside the chip. A radius of half the
        // chip's height gives it round ends.
        chip->setStyleSheet(
            QStringLiteral(
                "#saved-chip-holder { border: 1px solid %1; border-radius: %2px; background: %3; }")
                .arg(cssColor(theme.border))
                .arg(metrics::find::chipHeight / 2)
                .arg(cssColor(theme.mutedSurface)));
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(8, 0, 4, 0);
        row->setSpacing(2);
        auto* run = new QPushButton(chip);
        run->setObjectName(keys::savedSearch(s.id()));
        run->setText(s.name());
        // Qt shows a tooltip that looks like HTML as rich text, so the stored query is passed
        // through plainToolTip first.
        run->setToolTip(plainToolTip(s.query()));
        run->setIcon(QIcon(glyphPixmap(icons::star, metrics::iconSmall, fixedColor(kSavedSearchStar), false,
                                       devicePixelRatioF())));
        run->setFlat(true);
        run->setFont(TextStyle::captionStrong.font());
        run->setCursor(Qt::PointingHandCursor);
        run->setFixedHeight(metrics::find::chipHeight);
        // The chip runs its own stored query, whatever the top bar's field holds.
        connect(run, &QPushButton::clicked, this, [this, query = s.query()] { emit searchRequested(query); });
        row->addWidget(run);
        auto* remove = new QToolButton(chip);
        remove->setObjectName(keys::savedSearchRemove(s.id()));
        remove->setToolTip(QStringLiteral("Remove saved search"));
        remove->setText(icons::glyph(icons::close));
        remove->setFont(TextStyle::iconSmall.font());
        remove->setAutoRaise(true);
        // The id is copied because `s` belongs to a local list that is gone by the time of the
        // click. The chip isn't removed here: the strip is rebuilt when the store reports a
        // sideData change.
        connect(remove, &QToolButton::clicked, this, [this, id = s.id()] {
            // A refused removal leaves the chip in place, without a message.
            if (m_state)
                startDetached(this, m_state->deleteSavedSearch(id));
        });
        row->addWidget(remove);
        m_savedRow->addWidget(chip);
    }
    // Keeps the chips to the left. The clearing loop takes this stretch out as well, so each
    // rebuild adds it again.
    m_savedRow->addStretch(1);
}

void SearchPanel::syncTabs()
{
    const OstrelTheme& theme = OstrelTheme::of(this);
    const bool people = m_state && m_state->searchTab() == SearchTab::people;
    m_messagesTab->setText(
        tabLabel(QStringLiteral("Messages"), m_results ? m_results->messages().size() : 0));
    m_peopleTab->setText(tabLabel(QStringLiteral("People"), m_people->people().size()));
    // The unselected tab has an underline of the same 2 pixels, drawn transparent, so the tabs
    // don't shift in height when the selection moves.
    const auto style = [&theme](QPushButton* tab, bool selected) {
        tab->setFont(selected ? TextStyle::labelStrong.font() : TextStyle::label.font());
        tab->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: none; border-bottom: 2px solid %2;"
                           " padding: 6px 2px; background: transparent; }")
                .arg(cssColor(selected ? theme.text : theme.textMuted),
                     selected ? cssColor(theme.selection) : QStringLiteral("transparent")));
    };
    style(m_messagesTab, !people);
    style(m_peopleTab, people);
}

// The chips come from the filters in the answer, not from the typed text, so they stay as they
// were until a new answer arrives. They are hidden on the People tab and when the answer has no
// filters.
void SearchPanel::syncChips()
{
    while (QLayoutItem* item = m_chipsRow->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    const bool messages = !m_state || m_state->searchTab() == SearchTab::messages;
    const QStringList chips = m_results ? searchFilterChips(m_results->filters()) : QStringList();
    m_chips->setVisible(messages && !chips.isEmpty());
    const OstrelTheme& theme = OstrelTheme::of(this);
    for (int i = 0; i < chips.size(); ++i) {
        auto* chip = new QLabel(m_chips);
        chip->setObjectName(keys::searchFilterChip(i));
        setPlainLabelText(chip, chips.at(i));
        chip->setFont(TextStyle::small.font());
        chip->setFixedHeight(metrics::find::chipHeight);
        chip->setStyleSheet(
            QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: %4px;"
                           " padding: 0 8px;")
                .arg(cssColor(theme.text), cssColor(theme.mutedSurface), cssColor(theme.border))
                .arg(metrics::radiusSmall));
        m_chipsRow->addWidget(chip);
    }
    m_chipsRow->addStretch(1);
}

void SearchPanel::syncHits()
{
    if (m_hits)
        m_hits->deleteLater();
    // Made without a parent because setWidget below gives the scroll area ownership of it.
    m_hits = new QWidget;
    auto* column = new QVBoxLayout(m_hits);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(0);
    if (m_results) {
        // Each row's handler holds its own copy of the hit, since m_results is replaced by the
        // next answer.
        for (const SearchHit& hit : m_results->messages())
            column->addWidget(new SearchHitRow(
                m_state, hit, [this, hit] { openHit(hit); }, m_hits));
    }
    // Keeps a short list of hits at the top instead of spreading the rows over the whole height.
    column->addStretch(1);
    m_hitsArea->setWidget(m_hits);
}

// With no query yet the list is empty, not the full membership. The "no match" text is set each
// time but appears only when syncBody picks its page.
void SearchPanel::syncPeople()
{
    const QList<User> people =
        m_state && !m_query.isEmpty() ? m_state->peopleMatching(m_query) : QList<User>();
    m_people->setPeople(people);
    m_peopleEmpty->setText(QStringLiteral("No people match \"%1\"").arg(m_query));
}

// Chooses the visible page, and the order of the tests matters. The People tab comes first because
// it doesn't depend on the server, so it shows neither the spinner nor a failure. Searching comes
// before the results because those of the previous query are still stored during a new search.
void SearchPanel::syncBody()
{
    if (m_state && m_state->searchTab() == SearchTab::people) {
        // The cast gives both branches a common type; a label pointer and a list pointer have none
        // that the conditional operator finds by itself.
        m_body->setCurrentWidget(m_people->people().isEmpty() ? static_cast<QWidget*>(m_peopleEmpty)
                                                              : m_people);
        return;
    }
    if (m_searching) {
        m_body->setCurrentWidget(m_progress);
    } else if (!m_results) {
        m_body->setCurrentWidget(m_idle);
    } else if (!m_results->messages().isEmpty()) {
        m_body->setCurrentWidget(m_hitsArea);
    } else {
        m_emptyText->setText(QStringLiteral("No matches for \"%1\"").arg(m_query));
        // No matches and a failed search share this page. The failure text and Retry appear only
        // when m_failure is set.
        m_failed->setText(m_failure);
        m_failed->setVisible(!m_failure.isEmpty());
        m_retry->setVisible(!m_failure.isEmpty());
        m_body->setCurrentWidget(m_empty);
    }
}

namespace {

// A reply: its conversation at the thread's root, and the thread open beside it.
QCoro::Task<> openReply(QPointer<AppState> state, QString channel, QString root)
{
    // The first step relies on openHit having tested `state`. After the wait it is tested again,
    // together with the selection: if the member has moved to another conversation meanwhile, the
    // thread is left closed instead of opening beside the wrong one.
    co_await state->openConversationAt(channel, root);
    if (state && state->selectedId() == channel)
        co_await state->openThread(root);
}

} // namespace

void SearchPanel::openHit(const SearchHit& hit)
{
    // Closing drops the results (and this panel); the opening goes on in the store, which loads
    // the history back to the hit so the list can stand at it and tint it.
    QPointer<AppState> state = m_state;
    // Copied before the signal below, because `hit` lives in the clicked row's handler and can be
    // destroyed along with the panel. Nothing after the signal touches the panel or `hit`.
    const QString channel = hit.channel();
    const QString ts = hit.ts();
    const QString thread = hit.threadTs();
    emit closeRequested();
    // A hit with a thread is opened at the thread's root, any other at its own place. Neither task
    // is given the panel as owner, unlike the others started in this class, since the panel is
    // closing.
    if (state && !thread.isEmpty())
        startDetached(openReply(state, channel, thread));
    else if (state)
        startDetached(state->openConversationAt(channel, ts));
}

// The query is fixed when the dialog opens, so a search run in the meantime doesn't change what
// gets saved.
void SearchPanel::askToSave()
{
    const QString query = m_query.trimmed();
    if (query.isEmpty())
        return;
    auto* dialog = new SaveSearchDialog(query, this);
    // The dialog frees itself once closed. That deletion is deferred, so the accepted handler can
    // still read the name from it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog, query] {
        const QString name = dialog->name().trimmed();
        if (!name.isEmpty())
            startDetached(this, save(name, query));
    });
    dimBehind(dialog);
    // open() returns at once, unlike exec(), so the saving has to happen in the accepted handler.
    dialog->open();
}

// Success shows nothing here; the new chip comes with the store's sideData change. After the wait
// the panel may be gone, so the failure notice, which needs it as parent, is shown only while
// `self` still holds.
QCoro::Task<> SearchPanel::save(QString name, QString query)
{
    QPointer<SearchPanel> self(this);
    QPointer<AppState> state = m_state;
    if (!state)
        co_return;
    bool failed = false;
    try {
        co_await state->saveSearch(name, query);
    } catch (...) {
        qCDebug(lcUi, "saving a search failed");
        failed = true;
    }
    if (failed && self)
        Notices::show(this, QStringLiteral("Couldn't save that search"), kNoticeMs);
}

void SearchPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), OstrelTheme::of(this).surface);
}

} // namespace ostrel
