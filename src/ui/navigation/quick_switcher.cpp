/*
 * Ranks conversations and people against the typed text, shows the result in a dialog and opens
 * the chosen entry. Text edits and store changes both end in recompute, which refills m_entries
 * from m_index and calls syncList. The painted list keeps no rows of its own but reads the
 * dialog's entries by row number, so its row count must be brought up to date whenever m_entries
 * is replaced. Key presses in the field or the list pass through the dialog's event filter first.
 * Opening an entry closes the dialog, then a detached coroutine that owns its own data does the
 * navigation.
 */
#include "navigation/quick_switcher.h"

#include "app_state.h"
#include "common/channel_glyph.h"
#include "common/element_keys.h"
#include "common/kavro_avatar.h"
#include "common/material_icons.h"
#include "common/modal_barrier.h"
#include "common/notices.h"
#include "common/presence_dot.h"
#include "common/ui_log.h"
#include "conversation.h"
#include "detached.h"
#include "navigation/find_colors.h"
#include "navigation/find_row_list.h"
#include "store_changes.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace ostrel {

namespace {

constexpr int kSwitcherWidth = 600;
constexpr int kSwitcherPadding = 16;
constexpr int kSwitcherAvatar = 28;
// The presence dot together with the ring around it; paintRow gives the ring half of the width
// that the dot leaves over.
constexpr int kSwitcherDisc = 13;

// The matched characters of a one-line text: underlined, on a tint of the selection colour unless
// the row is the highlighted one (which is filled with it already).
QList<QTextLayout::FormatRange> matchFormats(const QList<MatchRange>& ranges, qsizetype shownLength,
                                             const QColor& tint)
{
    // Ranges are clipped to the shown text. With 10 characters kept, a match at 8 of length 5
    // becomes 8 to 10 and is marked for 2 characters, while a match at 12 collapses to 10 to 10
    // and is dropped.
    QList<QTextLayout::FormatRange> out;
    for (const MatchRange& r : ranges) {
        const qsizetype start = std::min(r.start, shownLength);
        const qsizetype end = std::min(r.start + r.length, shownLength);
        if (end <= start)
            continue;
        QTextLayout::FormatRange f;
        f.start = int(start);
        f.length = int(end - start);
        f.format.setFontUnderline(true);
        // An invalid colour is how a caller asks for the underline alone.
        if (tint.isValid())
            f.format.setBackground(tint);
        out.append(f);
    }
    return out;
}

// Draws `text` on one line in `rect`, cut with "…" when too wide, with the matched ranges marked.
void drawMatchedLine(QPainter& painter, const QRect& rect, const QString& text, const QFont& font,
                     const QColor& color, const QList<MatchRange>& ranges, const QColor& tint)
{
    const QFontMetrics metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, rect.width());
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    // An ellipsis replaces the tail, so only ranges before it stay marked.
    const qsizetype kept = shown == text ? shown.size() : std::max<qsizetype>(0, shown.size() - 1);
    // The ranges index the full text. Cutting on the right leaves the kept characters at their old
    // positions, so the same indices still fit the shortened string.
    layout.setFormats(matchFormats(ranges, kept, tint));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(rect.width());
    layout.endLayout();
    painter.setPen(color);
    // The real line height is known only after the layout has run, so the vertical centring comes
    // last.
    const qreal y = rect.top() + (rect.height() - line.height()) / 2.0;
    layout.draw(&painter, QPointF(rect.left(), y));
}

} // namespace

// The painted result rows of the switcher.
class QuickSwitcherList : public FindRowList
{
public:
    // The dialog becomes the list's Qt parent and destroys it, which is why a plain pointer back
    // to the owner is enough. The parent has to be non-const, hence the cast; the list itself goes
    // through the const pointer.
    QuickSwitcherList(const QuickSwitcher* owner, const AppState* state)
        : FindRowList(QuickSwitcher::kRowHeight, const_cast<QuickSwitcher*>(owner))
        , m_owner(owner)
        , m_state(state)
    {
        setObjectName(keys::quickSwitcherResults);
        setFocusPolicy(Qt::StrongFocus);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }

    // Has to follow each change of the owner's entries. The row methods below index them with
    // at(), which requires a valid row, so a stale larger count would let them ask for an entry
    // that is gone.
    void sync() { setRowCount(int(m_owner->entries().size())); }

protected:
    [[nodiscard]] QString rowKey(int row) const override
    {
        return keys::qsRow(m_owner->entries().at(row).id);
    }

    // Puts into words what the row shows as a glyph: a private channel "plans" with the secondary
    // text "Roadmap" is spoken as "private channel plans, Roadmap", a public one as "#plans,
    // Roadmap". A person is spoken by label without a prefix.
    [[nodiscard]] QString rowSpokenName(int row) const override
    {
        const QuickSwitchEntry& e = m_owner->entries().at(row);
        QStringList parts{e.kind == QuickSwitchEntry::Kind::user ? e.label
                          : e.isPrivate ? QStringLiteral("private channel ") + e.label
                                        : QStringLiteral("#") + e.label};
        if (!e.secondary.isEmpty())
            parts.append(e.secondary);
        return parts.join(QStringLiteral(", "));
    }

    // The slot is the one paintRow draws into, but relative to the row's own corner instead of the
    // viewport, so the two must be changed together. A person's key is built from the current
    // presence as well as the id, so it has to be looked up afresh after a presence change.
    [[nodiscard]] QList<std::pair<QString, QRect>> rowParts(int row, const QSize& size) const override
    {
        const QuickSwitchEntry& e = m_owner->entries().at(row);
        const QRect slot(kSwitcherPadding, 0, ChannelGlyph::kSlotWidth, size.height());
        if (e.kind == QuickSwitchEntry::Kind::conversation)
            return {{keys::quickSwitcherGlyph(e.id), slot}};
        return {{keys::presence(keys::quickSwitcherPresencePrefix, e.id, isActive(e.id)), slot}};
    }

    void paintRow(QPainter& painter, int row, const QRect& rect, bool highlighted) override
    {
        const OstrelTheme& theme = OstrelTheme::of(this);
        const QuickSwitchEntry& e = m_owner->entries().at(row);
        const QColor background = highlighted ? theme.selection : theme.popoverSurface;
        const QColor labelColor = highlighted ? fixedColor(kInkOnFill) : theme.text;
        const QColor secondaryColor = highlighted ? fixedColor(kFindHighlightedSecondary) : theme.textMuted;
        painter.fillRect(rect, background);
        const QRect slot(rect.left() + kSwitcherPadding, rect.top(), ChannelGlyph::kSlotWidth, rect.height());
        painter.setRenderHint(QPainter::Antialiasing);
        if (e.kind == QuickSwitchEntry::Kind::conversation) {
            painter.setFont(ChannelGlyph::glyphFont(e.isPrivate));
            painter.setPen(labelColor);
            painter.drawText(slot, Qt::AlignCenter, ChannelGlyph::glyphText(e.isPrivate));
        } else {
            // The avatar is centred in the same slot as a channel's glyph, so the labels of both
            // kinds start at the same x.
            const QRectF avatar(slot.left() + (slot.width() - kSwitcherAvatar) / 2.0,
                                slot.top() + (slot.height() - kSwitcherAvatar) / 2.0, kSwitcherAvatar,
                                kSwitcherAvatar);
            paintMemberAvatar(painter, avatar, e.id, memberInitials(m_state, e.id));
            // The dot's 13-pixel disc overlaps the avatar's lower right corner by 3 pixels.
            const QPointF centre = avatar.bottomRight() + QPointF(kPresenceOverhang, kPresenceOverhang) -
                                   QPointF(kSwitcherDisc / 2.0, kSwitcherDisc / 2.0);
            // The row's current background goes along for the area around the dot, so it follows
            // the highlight instead of staying in one fixed colour.
            paintPresenceDot(painter, centre, isActive(e.id),
                             highlighted ? fixedColor(kInkOnFill) : theme.presenceAway, background,
                             (kSwitcherDisc - kPresenceDotSize) / 2.0);
        }
        // QRect::right() is the last pixel inside the slot, so the 1 steps just past it before the
        // gap is added.
        const int textLeft = slot.right() + 1 + metrics::gap;
        const QRect textArea(textLeft, rect.top(), rect.right() - kSwitcherPadding - textLeft, rect.height());
        const QFont labelFont = TextStyle::labelStrong.font();
        const QFont secondaryFont = TextStyle::small.font();
        const QColor tint = highlighted ? QColor() : fixedColor(theme.selection.rgba(), 40);
        // Matches are worked out at paint time from the field's present text, not stored with the
        // entry. A new query therefore needs a repaint even when it yields the same rows.
        const QuickSwitchHighlight matched = quickSwitchHighlight(e, m_owner->field()->text());
        if (e.secondary.isEmpty()) {
            drawMatchedLine(painter, textArea, e.label, labelFont, labelColor, matched.label, tint);
            return;
        }
        const int labelHeight = QFontMetrics(labelFont).height();
        const int secondaryHeight = QFontMetrics(secondaryFont).height();
        // Centres the two lines and the 2 pixels between them as one block. In a row 48 high with
        // lines of 20 and 16, the label would start (48 - 20 - 16 - 2) / 2 = 5 below the row's
        // top.
        const int top = rect.top() + (rect.height() - labelHeight - secondaryHeight - 2) / 2;
        drawMatchedLine(painter, QRect(textLeft, top, textArea.width(), labelHeight), e.label, labelFont,
                        labelColor, matched.label, tint);
        drawMatchedLine(painter, QRect(textLeft, top + labelHeight + 2, textArea.width(), secondaryHeight),
                        e.secondary, secondaryFont, secondaryColor, matched.secondary, tint);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Keys the switcher does not take (letters, Backspace) go on to the query field.
        if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
            // This focus reason does not make QLineEdit select its text, as a Tab would, so the
            // typed character joins the query at the caret instead of replacing it.
            m_owner->field()->setFocus(Qt::OtherFocusReason);
            // Calling event() directly skips event filters, so the dialog does not see the same
            // key press a second time.
            m_owner->field()->event(event);
            return;
        }
        FindRowList::keyPressEvent(event);
    }

private:
    // Without a state, or for a person who has no presence entry, the answer is false and the dot
    // is painted as away.
    [[nodiscard]] bool isActive(const QString& userId) const
    {
        return m_state && m_state->presence().value(userId) == u"active";
    }

    const QuickSwitcher* m_owner;
    QPointer<const AppState> m_state;
};

// The first conversation of kind "im" with exactly two members, one of them `userId`, wins. An
// empty result tells the caller that a direct message has to be started.
std::optional<QString> existingDirectMessage(const QList<Conversation>& conversations, const QString& userId)
{
    for (const Conversation& c : conversations) {
        if (c.kind() == u"im" && c.memberIds().size() == 2 && c.memberIds().contains(userId))
            return c.id();
    }
    return std::nullopt;
}

namespace {

// The jump itself, after the switcher has closed: select the channel, or the person's direct
// message (started when there is none yet).
QCoro::Task<> quickSwitchNavigate(QPointer<AppState> state, QuickSwitchEntry entry)
{
    if (!state)
        co_return;
    if (entry.kind == QuickSwitchEntry::Kind::conversation) {
        co_await state->select(entry.id);
        co_return;
    }
    if (const auto dm = existingDirectMessage(state->conversations(), entry.id))
        co_await state->select(*dm);
    else
        co_await state->openDM(entry.id);
}

} // namespace

QuickSwitcher::QuickSwitcher(AppState* state, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
{
    setObjectName(keys::quickSwitcher);
    setWindowTitle(QStringLiteral("Quick switcher"));
    setAccessibleName(QStringLiteral("Quick switcher"));
    setFixedWidth(kSwitcherWidth);
    const OstrelTheme& theme = OstrelTheme::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Ties the dialog's size to its layout, so it grows and shrinks as syncList changes the list's
    // height or swaps in the "No matches" label.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(kSwitcherPadding, 10, kSwitcherPadding, 10);
    auto* icon = new QLabel(icons::glyph(icons::search), this);
    icon->setFont(TextStyle::icon.font());
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textMuted)));
    fieldRow->addWidget(icon);
    m_field = new QLineEdit(this);
    m_field->setObjectName(keys::quickSwitcherField);
    m_field->setPlaceholderText(QStringLiteral("Jump to a channel or a person"));
    m_field->setFrame(false);
    m_field->setFont(TextStyle::bodyLarge.font());
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    fieldRow->addWidget(m_field, 1);
    column->addLayout(fieldRow);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(theme.border)));
    column->addWidget(divider);

    m_empty = new QLabel(QStringLiteral("No matches"), this);
    m_empty->setObjectName(keys::quickSwitcherEmpty);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFixedSize(kSwitcherWidth, kEmptyHeight);
    m_empty->setFont(TextStyle::body.font());
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textMuted)));
    column->addWidget(m_empty);

    m_list = new QuickSwitcherList(this, state);
    m_list->setFixedWidth(kSwitcherWidth);
    column->addWidget(m_list);

    auto* hints = new QLabel(QStringLiteral("Up/Down to browse, Enter to open, Esc to close"), this);
    hints->setFixedSize(kSwitcherWidth, kHintHeight);
    hints->setContentsMargins(kSwitcherPadding, 0, kSwitcherPadding, 0);
    hints->setFont(TextStyle::small.font());
    hints->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-top: 1px solid %3;")
            .arg(cssColor(theme.textMuted), cssColor(theme.mutedSurface), cssColor(theme.border)));
    column->addWidget(hints);

    setTabOrder(m_field, m_list);
    m_field->installEventFilter(this);
    // Both widgets are filtered so that the arrows, Enter and Escape act the same whichever of
    // them has the keyboard.
    m_list->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, [this] { recompute(false); });
    // The caret or selection moving leaves the results as they are but starts them from the top.
    const auto toTop = [this] {
        // Focus coming back to an empty field "selects" nothing again: not a change.
        const QPoint caret(m_field->cursorPosition(), m_field->selectionLength());
        // The point packs the caret position and the selection length for one comparison. With
        // "des" typed and the caret at its end it is (3, 0); selecting all of it gives (3, 3),
        // which counts as a change.
        if (caret == m_caret)
            return;
        m_caret = caret;
        setSelected(0);
        m_list->scrollToTop();
    };
    connect(m_field, &QLineEdit::cursorPositionChanged, this, toTop);
    connect(m_field, &QLineEdit::selectionChanged, this, toTop);
    // Hovering moves the highlight without scrolling, so rows do not slide away under the pointer.
    connect(m_list, &FindRowList::rowHovered, this, &QuickSwitcher::setSelected);
    // The part that was clicked is ignored: a click on the glyph or the presence dot opens the
    // entry just as one on the rest of the row.
    connect(m_list, &FindRowList::activated, this, [this](int row, const QString&) { openEntry(row); });
    if (state)
        connect(state, &AppState::changed, this, &QuickSwitcher::storeChanged);
    // Not modal: the window under it can still be given the keyboard (its title bar clicked). The
    // switcher closes then, so nothing is typed behind it while it shows.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && isVisible() && parentWidget() && now->window() == parentWidget()->window())
            reject();
    });

    // The index must exist before the first ranking, and both wait until the field, the list and
    // the empty label are made, since recompute uses all three.
    rebuildIndex();
    recompute(false);
    m_field->setFocus();
}

// Only new conversations or members call for a new index, as presence is not part of what it is
// built from. A presence change still goes through recompute, because syncList's repaint is what
// refreshes the dots. Other changes are ignored.
void QuickSwitcher::storeChanged(const ChangeSet& what)
{
    if (what.hasAny(StoreChange::conversations | StoreChange::members))
        rebuildIndex();
    else if (!what.has(StoreChange::presence))
        return;
    recompute(true);
}

void QuickSwitcher::rebuildIndex()
{
    m_index = m_state ? QuickSwitchIndex(m_state->conversations(), m_state->users(), m_state->myId())
                      : QuickSwitchIndex();
}

void QuickSwitcher::recompute(bool keepSelection)
{
    // A re-rank while the member looks keeps the highlight on the entry it was on, wherever that
    // moved; only when it is gone does the row number stand (clamped).
    std::optional<std::pair<QuickSwitchEntry::Kind, QString>> highlighted;
    // Kind and id are copied here because the next step replaces m_entries.
    if (keepSelection && m_selected >= 0 && m_selected < m_entries.size())
        highlighted = std::pair(m_entries.at(m_selected).kind, m_entries.at(m_selected).id);
    m_entries = m_index.rank(m_field->text());
    const int last = int(m_entries.size()) - 1;
    // With no results `last` is -1; the inner max keeps the upper bound at 0, since std::clamp
    // needs bounds in order. If row 1 was highlighted and its entry is gone, row 1 of the new
    // results takes over, or row 0 when only one is left.
    m_selected = keepSelection ? std::clamp(m_selected, 0, std::max(0, last)) : 0;
    if (highlighted) {
        const auto same = std::find_if(m_entries.cbegin(), m_entries.cend(), [&](const QuickSwitchEntry& e) {
            return e.kind == highlighted->first && e.id == highlighted->second;
        });
        if (same != m_entries.cend())
            m_selected = int(same - m_entries.cbegin());
    }
    // The list needs its new row count and height before it can scroll to the right place.
    syncList();
    if (!keepSelection)
        m_list->scrollToTop();
    else if (!m_entries.isEmpty())
        m_list->ensureVisible(m_selected);
}

// Brings the list and the empty label in line with m_entries and m_selected. Exactly one of the
// two is shown. With no entries m_selected stays a plain number while the list is told -1, for no
// highlight.
void QuickSwitcher::syncList()
{
    const bool empty = m_entries.isEmpty();
    m_list->sync();
    m_list->setHighlighted(empty ? -1 : m_selected);
    m_list->setFixedHeight(std::min(kMaxListHeight, int(m_entries.size()) * kRowHeight));
    m_list->setVisible(!empty);
    m_empty->setVisible(empty);
    // The marks, labels or presence can differ while the row count and the highlight stay the
    // same, so the repaint is asked for outright.
    m_list->viewport()->update();
}

// Out-of-range rows are clamped to the nearest entry. The empty case has to leave first, as the
// upper bound would be -1.
void QuickSwitcher::setSelected(int index)
{
    if (m_entries.isEmpty())
        return;
    m_selected = std::clamp(index, 0, int(m_entries.size()) - 1);
    m_list->setHighlighted(m_selected);
}

void QuickSwitcher::move(int step)
{
    const int count = int(m_entries.size());
    if (count == 0)
        return;
    // Wraps at both ends; adding `count` is needed because % keeps the sign in C++. With 5
    // entries, up from row 0 gives -1 % 5 = -1, then -1 + 5 = 4, the last row; down from row 4
    // gives 5 % 5 = 0.
    m_selected = ((m_selected + step) % count + count) % count;
    m_list->setHighlighted(m_selected);
    m_list->ensureVisible(m_selected);
}

// With no results the row number 0 fails the size test, so Enter leaves the dialog open and does
// nothing.
void QuickSwitcher::openSelected()
{
    if (m_selected >= 0 && m_selected < m_entries.size())
        openEntry(m_selected);
}

void QuickSwitcher::openEntry(int index)
{
    // The flag lets a switcher open one entry at most, so a second click or Enter arriving as it
    // closes cannot start another jump.
    if (m_opening || index < 0 || index >= m_entries.size())
        return;
    m_opening = true;
    const QuickSwitchEntry entry = m_entries.at(index);
    // The notice of a failure shows on the window the switcher was opened over.
    QPointer<QWidget> host = parentWidget();
    // Closing first returns the keyboard to the parent window before the navigation begins. With
    // delete-on-close Qt defers the deletion to the event loop, so m_state can still be read for
    // the next call. The failure handler touches only `host`, which is null if that window has
    // gone by then, and the notice is then dropped.
    accept();
    startDetached(quickSwitchNavigate(m_state, entry), [host](std::exception_ptr) {
        qCDebug(lcUi, "the quick switcher could not open its choice");
        if (host)
            Notices::show(host, QStringLiteral("Could not open that conversation."), 4000);
    });
}

// Returns true for a key it has used up; eventFilter then stops that key from reaching the field
// or the list.
bool QuickSwitcher::handleKey(QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Down:
        move(1);
        return true;
    case Qt::Key_Up:
        move(-1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        openSelected();
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    default:
        return false;
    }
}

bool QuickSwitcher::eventFilter(QObject* watched, QEvent* event)
{
    // The keypad modifier is masked out of the test below, so Enter on the number pad still works,
    // whereas Shift+Down goes on to the widget. A used key is swallowed here, so Down in the list
    // moves the highlight and does not also scroll.
    if ((watched == m_field || watched == m_list) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Modified keys (Control+K, Shift+Tab) are not the switcher's.
        if (!(key->modifiers() & ~Qt::KeypadModifier) && handleKey(key))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void QuickSwitcher::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The search field has a transparent background, so this fill is what shows behind its text.
    p.fillRect(rect(), OstrelTheme::of(this).popoverSurface);
}

// A widget counterpart of the glyph that paintRow draws, with the same ink colours, and named by
// the same key that rowParts reports. `parent` owns it.
ChannelGlyph* quickSwitcherGlyph(const Conversation& conversation, bool highlighted, QWidget* parent)
{
    auto* glyph =
        new ChannelGlyph(conversation.isPrivate(),
                         highlighted ? fixedColor(kInkOnFill) : OstrelTheme::of(parent).text, parent);
    glyph->setObjectName(keys::quickSwitcherGlyph(conversation.id()));
    return glyph;
}

QuickSwitcher* showQuickSwitcher(QWidget* parent, AppState* state)
{
    // One switcher at a time: Control+K inside an open one does not stack another.
    if (parent) {
        // Only direct children of this same parent are searched. A switcher that has closed but
        // still awaits deletion is hidden, so it does not block a new one.
        const auto open = parent->findChildren<QuickSwitcher*>(QString(), Qt::FindDirectChildrenOnly);
        // Callers must be ready for null, which here means that one is already showing.
        if (std::any_of(open.begin(), open.end(), [](const QuickSwitcher* s) { return s->isVisible(); }))
            return nullptr;
    }
    auto* dialog = new QuickSwitcher(state, parent);
    // The returned pointer is good only until the dialog closes, so a caller that keeps it needs a
    // guarded one.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The barrier closes the switcher when clicked; it also keeps the mouse off the window under it,
    // so the switcher is not window-modal (that would hold the barrier's clicks back too).
    dimBehind(dialog, 0.54, BarrierClick::dismisses);
    dialog->show();
    // Shown without modality, it is not handed the keyboard on its own.
    dialog->raise();
    dialog->activateWindow();
    // Closing hands the keyboard back to the window it was opened over, which without a window
    // manager to do it would be left with none.
    if (parent) {
        const QPointer<QWidget> window(parent->window());
        // The window is the connection's context object, so the connection ends with it. One that
        // is hidden by the time the switcher closes is not activated.
        QObject::connect(dialog, &QDialog::finished, window, [window] {
            if (window && window->isVisible())
                window->activateWindow();
        });
    }
    return dialog;
}

// Defined here because turning the pointer into its base type needs the full QuickSwitcherList
// class, which exists only in this source file.
FindRowList* QuickSwitcher::list() const
{
    return m_list;
}

} // namespace ostrel
