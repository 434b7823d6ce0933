/*
 * Runs the message box of a conversation or a thread, from typing and formatting to drafts,
 * sending, editing and uploads. Input arrives through onKey, the field's signals or a button, and
 * m_programmatic marks text changes made by code so that they are not taken for typing. Work that
 * waits runs in detached coroutines, which carry their own copy of the place and look again at the
 * composer or the store afterwards, since either may have gone or moved on. ComposerMemory holds
 * what must outlive a composer: thread texts, refused edits, sends in progress and empty drafts
 * held back.
 */
#include "composer.h"

#include "api_error.h"
#include "app_state.h"
#include "arrow_toolbar.h"
#include "common/chip_button.h"
#include "common/element_keys.h"
#include "common/emoji_picker.h"
#include "common/material_icons.h"
#include "common/notices.h"
#include "common/ui_log.h"
#include "composer_button.h"
#include "composer_field.h"
#include "composer_highlighter.h"
#include "composer_memory.h"
#include "detached.h"
#include "emoji_shortcodes.h"
#include "format_commands.h"
#include "kavro_api.h"
#include "mention_popup.h"
#include "mention_wire.h"
#include "shell/primary_view_size_scope.h"
#include "spell_checker.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"
#include "upload_progress.h"
#include "upload_strip.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace ostrel {
namespace {

// The timer starts again at each edit, so a draft is saved once the member has paused for this
// long, not at each key.
constexpr int kDraftDelayMs = 700;
constexpr qreal kBorderFocused = 1.5;
constexpr qreal kBorder = 1.0;

namespace glyphs {
constexpr char16_t bold = 0xE238;       // format_bold
constexpr char16_t italic = 0xE23F;     // format_italic
constexpr char16_t strike = 0xE257;     // strikethrough_s
constexpr char16_t code = 0xE86F;       // code
constexpr char16_t textFormat = 0xE165; // text_format
constexpr char16_t sparkle = 0xE65F;    // auto_awesome
constexpr char16_t at = 0xE0E6;         // alternate_email
constexpr char16_t emoji = 0xE24E;      // insert_emoticon
constexpr char16_t attach = 0xE226;     // attach_file
constexpr char16_t send = 0xE163;       // send
constexpr char16_t pencil = 0xE3C9;     // edit
} // namespace glyphs

// " ({code}, http {status})" when the failure is the server's refusal, else nothing.
QString refusalDetail(const std::exception_ptr& failure)
{
    if (const auto error = apiErrorOf(failure))
        return QStringLiteral(" (%1, http %2)").arg(error->code()).arg(error->statusCode());
    return {};
}

// Shows the notice on the composer's window, or on the active window when the composer has gone.
void showNotice(QWidget* composer, const QString& text)
{
    // Callers pass a QPointer that may have become null during a wait. With no active window
    // either, the notice is dropped.
    QWidget* host = composer ? composer : QApplication::activeWindow();
    if (host)
        Notices::show(host, text);
}

// The refused text in front of what the member has typed since, separated by a line break.
QString joinedInFront(const QString& refused, const QString& typedSince)
{
    if (typedSince.isEmpty())
        return refused;
    return refused + u'\n' + typedSince;
}

// The box around the field and the action row: rounded, on the composer surface, its border blue
// and a little heavier while the field has focus.
class ComposerBox : public QWidget
{
public:
    explicit ComposerBox(QWidget* parent)
        : QWidget(parent)
    {}
    void setFocused(bool focused)
    {
        if (focused == m_focused)
            return;
        m_focused = focused;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const OstrelTheme& theme = OstrelTheme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal w = m_focused ? kBorderFocused : kBorder;
        p.setPen(QPen(m_focused ? fixedColor(kFocusBlue) : theme.inputBorder, w));
        p.setBrush(theme.composerSurface);
        // The pen straddles the outline, so the rectangle is drawn in by half its width: 0.75
        // pixels when focused, 0.5 otherwise. Without this the outer half of the border would be
        // clipped at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), metrics::radiusLarge - 4,
                          metrics::radiusLarge - 4);
    }

private:
    bool m_focused = false;
};

} // namespace

// Whether this is a thread composer is settled here by `threadTs` and kept by setConversation. It
// decides where unsent text goes: a thread's text into ComposerMemory, a conversation's into a
// draft saved through the store.
Composer::Composer(AppState* state, const QString& conversationId, const QString& threadTs, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_conversationId(conversationId)
    , m_threadTs(threadTs)
    , m_isThread(!threadTs.isEmpty())
    , m_draftTimer(new QTimer(this))
{
    setObjectName(m_isThread ? keys::threadComposer : keys::composer);
    m_draftTimer->setSingleShot(true);
    m_draftTimer->setInterval(kDraftDelayMs);
    // Kept as a replaceable function, so attachClicked does not depend on the native dialog. An
    // empty result means that nothing was chosen.
    m_filePicker = [](QWidget* owner) {
        return QFileDialog::getOpenFileName(owner, QStringLiteral("Attach a file"));
    };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(metrics::gap * 2, 0, metrics::gap * 2, metrics::gap * 2);
    column->setSpacing(metrics::gap / 2);

    m_popup = new MentionPopup(this);
    m_popup->hide();
    connect(m_popup, &MentionPopup::picked, this, &Composer::pickMention);
    column->addWidget(m_popup);

    m_emoji = new EmojiPicker([this](const QString& name) { insertEmoji(name); }, this);
    m_emoji->setObjectName(keys::emojiPicker);
    m_emoji->hide();
    column->addWidget(m_emoji, 0, Qt::AlignRight);

    m_banner = new QWidget(this);
    m_banner->setObjectName(keys::editingBanner);
    {
        auto* row = new QHBoxLayout(m_banner);
        row->setContentsMargins(metrics::gap, 0, metrics::gap, 0);
        row->setSpacing(metrics::gap);
        auto* pencil = new QLabel(icons::glyph(glyphs::pencil), m_banner);
        pencil->setFont(TextStyle::iconSmall.font());
        auto* label = new QLabel(QStringLiteral("Editing message"), m_banner);
        label->setTextFormat(Qt::PlainText);
        label->setFont(TextStyle::captionStrong.font());
        auto* cancel = new QPushButton(QStringLiteral("Cancel (Esc)"), m_banner);
        cancel->setObjectName(keys::cancelEdit);
        cancel->setFlat(true);
        cancel->setCursor(Qt::PointingHandCursor);
        cancel->setFont(TextStyle::caption.font());
        connect(cancel, &QPushButton::clicked, this, &Composer::cancelEdit);
        row->addWidget(pencil);
        row->addWidget(label);
        row->addWidget(cancel);
        row->addStretch(1);
    }
    m_banner->hide();
    column->addWidget(m_banner);

    m_replyRow = new QWidget(this);
    m_replyRow->setObjectName(keys::smartReplies);
    m_replyChips = new QHBoxLayout(m_replyRow);
    m_replyChips->setContentsMargins(0, 0, 0, 0);
    m_replyChips->setSpacing(metrics::gap / 2);
    m_replyRow->hide();
    column->addWidget(m_replyRow);

    m_uploadStrips = new QVBoxLayout;
    m_uploadStrips->setContentsMargins(0, 0, 0, 0);
    m_uploadStrips->setSpacing(2);
    column->addLayout(m_uploadStrips);

    buildBox();
    column->addWidget(m_box);

    // While an edit is open the field holds a sent message, which must not be saved as the
    // conversation's draft.
    connect(m_draftTimer, &QTimer::timeout, this, [this] {
        if (!m_isThread && !m_editing)
            saveDraftNow(m_conversationId, text());
    });
    if (m_state)
        connect(m_state, &AppState::changed, this, [this](const ChangeSet& what) {
            if (what.hasAny(StoreChange::prefs | StoreChange::conversations | StoreChange::members))
                updateActionRow();
        });
    // These calls need every child widget in place. restoreDraft comes after the others because it
    // may reopen a refused edit at once, which shows the banner, fills the field and enables the
    // send button.
    updateHint();
    updateActionRow();
    updateHasText();
    restoreDraft();
    m_field->setFocus(Qt::OtherFocusReason);
}

Composer::~Composer()
{
    // The last chance to keep text typed within the timer's delay. The save is started on the
    // store, so it does not need this composer to live on.
    flushDraft();
}

void Composer::useSpellChecker(SpellChecker* checker)
{
    // Members' names are words of this workspace, not misspellings.
    if (checker && m_state) {
        // Names are split at spaces because spelling is checked by the word: "Sam Lee" adds "Sam"
        // and "Lee". The list is the membership at the time of this call.
        QStringList names;
        for (const User& user : m_state->users().inOrder())
            names += QString(user.displayName() + u' ' + user.realName()).split(u' ', Qt::SkipEmptyParts);
        checker->acceptForSession(names);
    }
    m_highlighter->setSpellChecker(checker);
    m_field->setSpellChecking(m_highlighter, checker);
}

// Makes the field, its highlighter and the row of buttons. The highlighter has to exist before the
// signals are connected and before useSpellChecker is called, since both use it.
void Composer::buildBox()
{
    auto* box = new ComposerBox(this);
    m_box = box;
    auto* inner = new QVBoxLayout(m_box);
    inner->setContentsMargins(metrics::gap + 2, metrics::gap, metrics::gap, metrics::gap / 2);
    inner->setSpacing(metrics::gap / 2);

    m_field = new ComposerField(m_box);
    m_field->setObjectName(keys::composerField);
    m_field->setFont(OstrelTheme::of(this).messageBody.font());
    m_field->viewport()->setAutoFillBackground(false);
    applyFieldPalette();
    m_field->setKeyHandler([this](QKeyEvent* event) { return onKey(event); });
    m_highlighter = new ComposerHighlighter(m_field->document());
    if (m_state)
        useSpellChecker(m_state->spellChecker());
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        // The highlighter's restyling reports a change too; only a change of the text is an edit,
        // and only one the member made sends a typing signal or saves the draft.
        QString now = text();
        if (now == m_lastText)
            return;
        // Recorded for changes made by code as well; otherwise the next restyling after one would
        // look like an edit by the member.
        m_lastText = std::move(now);
        if (!m_programmatic)
            onEdited();
    });
    connect(m_field, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        m_highlighter->setCaretPosition(m_field->textCursor().position());
        // Moving the caret refreshes a list that is already open, so leaving the word closes it.
        // It does not open one, so passing over an old "@" with the arrow keys shows nothing.
        if (!m_programmatic && !m_mentions.isEmpty())
            refreshMentions();
    });
    connect(m_field, &ComposerField::focusChanged, this, [box](bool on) { box->setFocused(on); });
    connect(m_field, &ComposerField::filesOffered, this, &Composer::offerFiles);
    connect(m_field, &ComposerField::imageOffered, this, &Composer::offerImage);
    inner->addWidget(m_field);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(2);
    struct Format
    {
        char16_t icon;
        const char16_t* tooltip;
        QLatin1StringView key;
        FormatChord chord;
    };
    // Static because setButtons may be given a builder at any time and this one reads the table by
    // index; the count of 4 passed to the toolbar must match the rows here.
    static const Format formats[] = {
        {glyphs::bold, u"Bold", keys::fmtBold, FormatChord::bold},
        {glyphs::italic, u"Italic", keys::fmtItalic, FormatChord::italic},
        {glyphs::strike, u"Strikethrough", keys::fmtStrike, FormatChord::strike},
        {glyphs::code, u"Code", keys::fmtCode, FormatChord::code},
    };
    // Made inside the box before the buttons after it, so Tab from the field reaches it first.
    m_toolbar = new ArrowToolbar(
        QStringLiteral("Formatting"), 4,
        [this](int i) {
            const Format& f = formats[i];
            auto* button = new ComposerButton(f.icon, QString::fromUtf16(f.tooltip), f.key);
            const FormatChord chord = f.chord;
            connect(button, &QAbstractButton::clicked, this, [this, chord] { applyChord(chord); });
            return button;
        },
        m_box);
    m_toolbar->setObjectName(keys::formattingToolbar);
    actions->addWidget(m_toolbar);
    actions->addStretch(1);

    m_toggleToolbar = new ComposerButton(glyphs::textFormat, QString(), keys::toggleFormattingToolbar, m_box);
    m_toggleToolbar->setCheckable(true);
    // The click only asks the store to flip the preference. The toolbar itself follows when the
    // store reports the change and updateActionRow reads the new value.
    connect(m_toggleToolbar, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            startDetached(this, m_state->toggleFormattingToolbar());
    });
    m_suggest = new ComposerButton(glyphs::sparkle, QStringLiteral("Suggest replies (AI)"),
                                   keys::suggestRepliesButton, m_box);
    connect(m_suggest, &QAbstractButton::clicked, this, &Composer::suggestReplies);
    m_mentionButton =
        new ComposerButton(glyphs::at, QStringLiteral("Mention someone"), keys::mentionButton, m_box);
    connect(m_mentionButton, &QAbstractButton::clicked, this, &Composer::startMention);
    m_emojiButton = new ComposerButton(glyphs::emoji, QStringLiteral("Emoji"), keys::emojiButton, m_box);
    connect(m_emojiButton, &QAbstractButton::clicked, this, &Composer::toggleEmoji);
    m_attach = new ComposerButton(glyphs::attach, QStringLiteral("Attach a file"), keys::attachButton, m_box);
    connect(m_attach, &QAbstractButton::clicked, this, &Composer::attachClicked);
    m_send = new ComposerButton(glyphs::send, QStringLiteral("Send message"), keys::sendButton, m_box,
                                ComposerButton::Look::send);
    connect(m_send, &QAbstractButton::clicked, this, &Composer::send);
    for (QWidget* w : {static_cast<QWidget*>(m_toggleToolbar), static_cast<QWidget*>(m_suggest),
                       static_cast<QWidget*>(m_mentionButton), static_cast<QWidget*>(m_emojiButton),
                       static_cast<QWidget*>(m_attach), static_cast<QWidget*>(m_send)})
        actions->addWidget(w);
    inner->addLayout(actions);
}

// ---- Reading ----

QString Composer::text() const
{
    return m_field->toPlainText();
}

QString Composer::hint() const
{
    return m_field->placeholderText();
}

void Composer::focusField()
{
    m_field->setFocus(Qt::OtherFocusReason);
}

// Coroutines ask this after a wait, to learn whether the composer still shows the place they
// started from. Both ids must match, so a thread and its parent conversation count as different
// places.
bool Composer::shows(const QString& conversationId, const QString& threadTs) const
{
    return m_conversationId == conversationId && m_threadTs == threadTs;
}

QList<Message> Composer::recallCandidates() const
{
    if (!m_state)
        return {};
    // The store holds the messages of one open thread. If that is not this composer's thread,
    // there is nothing to recall, rather than a message from another thread.
    if (m_isThread)
        return m_state->threadTs() == m_threadTs ? m_state->threadMessages() : QList<Message>();
    return m_state->messages().value(m_conversationId);
}

// ---- Keys and typing ----

bool Composer::onKey(QKeyEvent* event)
{
    // Decides what a key means here; true says it was handled, false leaves it to the field. The
    // order of the checks is the rule: an input method's composition comes first, then paging,
    // formatting chords, the open suggestion list, and last recalling, cancelling and sending. So
    // Enter picks a suggestion while the list is open and Escape closes the list before it can
    // cancel an edit.
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Enter while an input method is composing completes the composition; it never sends.
    if (enter && m_field->isComposing()) {
        QGuiApplication::inputMethod()->commit();
        return true;
    }
    // Held down, the page keys keep scrolling.
    if ((key == Qt::Key_PageUp || key == Qt::Key_PageDown) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && m_mentions.isEmpty()) {
        emit pageRequested(key == Qt::Key_PageUp ? -1 : 1);
        return true;
    }
    // From here on a held key acts once: holding Enter cannot send again, and holding Up cannot
    // walk on into recalling a message.
    if (event->isAutoRepeat())
        return false;
    if (const auto chord = formatChordForEvent(key, event->modifiers())) {
        applyChord(*chord);
        return true;
    }
    if (!m_mentions.isEmpty()) {
        const int count = int(m_mentions.size());
        switch (key) {
        case Qt::Key_Down:
            // Wraps at both ends: with three options, Down from 2 gives 3 % 3 = 0, and Up from 0
            // gives (0 + 3 - 1) % 3 = 2. Adding the count first keeps Up from going negative.
            m_mentionIndex = (m_mentionIndex + 1) % count;
            m_popup->setHighlighted(m_mentionIndex);
            return true;
        case Qt::Key_Up:
            m_mentionIndex = (m_mentionIndex + count - 1) % count;
            m_popup->setHighlighted(m_mentionIndex);
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            pickMention(m_mentionIndex);
            return true;
        case Qt::Key_Escape:
            closeMentions();
            return true;
        // Other keys go on to the field; the text or caret change they cause refreshes the list.
        default:
            return false;
        }
    }
    // The keypad flag is masked out because it tells where a key sits, not that a modifier is
    // held. Arrow keys carry it on some platforms, and the keypad's Enter does too.
    const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_Up && held == Qt::NoModifier) {
        const auto message =
            messageToEditOnUpArrow(m_state ? m_state->myId() : QString(), text(), recallCandidates());
        if (!message)
            return false;
        recallForEdit(*message);
        return true;
    }
    if (key == Qt::Key_Escape) {
        if (!m_editing)
            return false;
        cancelEdit();
        return true;
    }
    // Shift+Enter is left to the field, so it does not send. Up and Escape are handled above this
    // line.
    if (held.testFlag(Qt::ShiftModifier))
        return false;
    if (enter) {
        send();
        return true;
    }
    return false;
}

// Runs for the member's own changes to the text, not for those made under m_programmatic. Code
// that inserts text for the member therefore has to call the steps it needs from here itself.
void Composer::onEdited()
{
    // The typing signal names the selected conversation; a composer for another one stays quiet.
    if (m_state && m_state->selectedId() == m_conversationId)
        m_state->notifyTyping(m_threadTs);
    refreshMentions();
    scheduleDraftSave();
    updateHasText();
}

// Replaces the whole text without a typing signal or a draft save, and leaves the caret at the
// end. Callers that want the new text kept must save it themselves. The send button is updated
// here because onEdited does not run.
void Composer::setFieldText(const QString& value)
{
    m_programmatic = true;
    m_field->setPlainText(value);
    m_field->moveCursor(QTextCursor::End);
    m_programmatic = false;
    updateHasText();
}

void Composer::updateHasText()
{
    // Text made of spaces and line breaks counts as empty, the same test that send applies.
    const bool has = !text().trimmed().isEmpty();
    m_hasText = has;
    m_send->setEnabled(has);
}

// ---- Sending and editing ----

void Composer::send()
{
    // Clears the field at once and lets a coroutine do the waiting, so the member can type on. The
    // typed text travels along with its wire form, because a refusal has to give back what the
    // member saw, not the converted text.
    const QString typed = text().trimmed();
    if (typed.isEmpty() || !m_state)
        return;
    const QString wire = m_state->toWire(typed);
    // Stopped before the field is emptied, so that no pending save fires in the middle of the
    // send.
    m_draftTimer->stop();
    closeMentions();
    if (m_editing) {
        // Copied before the reset, which destroys the message that m_editing holds.
        const Message message = *m_editing;
        m_editing.reset();
        showEditing(false);
        setFieldText(m_draftBeforeEdit);
        m_draftBeforeEdit.clear();
        startDetached(this, editTask(message, wire, typed));
    } else {
        setFieldText(QString());
        if (m_isThread)
            ComposerMemory::of(m_state).setThreadText(m_conversationId, m_threadTs, QString());
        else
            ComposerMemory::of(m_state).sendStarted(m_conversationId);
        // From sendStarted until sendEnded, saveDraftNow holds back an empty draft for this
        // conversation. The text on its way thus stays in the saved draft until the outcome is
        // known.
        startDetached(this, sendTask(m_conversationId, m_threadTs, wire, typed));
    }
    focusField();
    emit submitted();
}

// Sends one message and settles what becomes of its text. The parameters are taken by value
// because the coroutine outlives the caller's variables and the composer may switch place
// meanwhile. The thread flag is copied for the same reason: it is still needed when the composer
// has gone.
QCoro::Task<> Composer::sendTask(QString conversationId, QString threadTs, QString wire, QString typed)
{
    QPointer<Composer> self(this);
    QPointer<AppState> state = m_state;
    const bool thread = m_isThread;
    std::exception_ptr failure;
    bool sent = false;
    try {
        sent = (co_await state->sendTo(conversationId, wire, threadTs)).has_value();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!state)
        co_return;
    // Must come before the draft handling below: while the send counts as running, saveDraftNow
    // would go on holding back an empty draft.
    if (!thread)
        ComposerMemory::of(state).sendEnded(conversationId);
    if (sent) {
        if (thread)
            co_return;
        // Only now may the conversation's draft become empty: the message is on the server.
        const bool owed = ComposerMemory::of(state).takeOwedEmptyDraft(conversationId);
        // The member may have typed more while the message was on its way, so what the composer
        // holds now is saved, not simply an empty draft. During an edit that is the text waiting
        // behind it.
        if (self && self->shows(conversationId, threadTs))
            self->saveDraftNow(conversationId, self->m_editing ? self->m_draftBeforeEdit : self->text());
        else if (owed && !ComposerMemory::of(state).isSending(conversationId))
            startDetached(state, state->saveDraft(conversationId, QString()));
        co_return;
    }
    // The message did not go out, so its text must stay in the draft; the empty draft that was
    // held back is dropped.
    if (!thread)
        ComposerMemory::of(state).takeOwedEmptyDraft(conversationId);
    if (self)
        self->giveBack(conversationId, threadTs, typed);
    else if (thread)
        ComposerMemory::of(state).setThreadText(
            conversationId, threadTs,
            joinedInFront(typed, ComposerMemory::of(state).threadText(conversationId, threadTs)));
    else {
        // With the composer gone, the refused text is put in front of the draft stored by now,
        // which may hold text typed in a newer composer. The store is checked again after this
        // wait.
        const QString earlier = co_await state->loadDraft(conversationId);
        if (state)
            co_await state->saveDraft(conversationId, joinedInFront(typed, earlier));
    }
    showNotice(self, QStringLiteral("Message not sent") + refusalDetail(failure));
}

// Returns refused text to the place it was sent from, without losing anything typed since. There
// are three cases: the composer still shows the place, it shows another one and is a thread
// composer, or it shows another one and is a conversation composer.
void Composer::giveBack(const QString& conversationId, const QString& threadTs, const QString& typed)
{
    if (shows(conversationId, threadTs)) {
        // The field belongs to the open edit, so the text joins the draft waiting behind it and
        // comes back when the edit is sent or cancelled.
        if (m_editing) {
            m_draftBeforeEdit = joinedInFront(typed, m_draftBeforeEdit);
            return;
        }
        const QString since = text();
        setFieldText(joinedInFront(typed, since));
        // The caret goes to the end of the refused part: for "hello" with "and" typed since, the
        // field reads "hello", a line break and "and", with the caret at 5.
        QTextCursor caret = m_field->textCursor();
        caret.setPosition(int(typed.size()));
        m_field->setTextCursor(caret);
        if (m_isThread)
            ComposerMemory::of(m_state).setThreadText(conversationId, threadTs, text());
        else
            saveDraftNow(conversationId, text());
        return;
    }
    if (m_isThread) {
        ComposerMemory& memory = ComposerMemory::of(m_state);
        memory.setThreadText(conversationId, threadTs,
                             joinedInFront(typed, memory.threadText(conversationId, threadTs)));
        return;
    }
    QPointer<AppState> state = m_state;
    // The lambda captures nothing and takes its values as parameters: these are copied into the
    // coroutine, while captures would die with the temporary lambda at the first wait.
    startDetached(state, [](QPointer<AppState> state, QString id, QString typed) -> QCoro::Task<> {
        const QString earlier = co_await state->loadDraft(id);
        if (state)
            co_await state->saveDraft(id, joinedInFront(typed, earlier));
    }(state, conversationId, typed));
}

// Saves an edit. Success needs no step here, as send has already put the field back to the draft.
// On a refusal the edit is reopened if the composer still shows the place and no other edit has
// begun; otherwise it is kept in ComposerMemory, where restoreDraft finds it.
QCoro::Task<> Composer::editTask(Message message, QString wire, QString typed)
{
    QPointer<Composer> self(this);
    QPointer<AppState> state = m_state;
    const QString conversationId = m_conversationId;
    const QString threadTs = m_threadTs;
    std::exception_ptr failure;
    try {
        co_await state->editMessage(message, wire);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && self->shows(conversationId, threadTs) && !self->m_editing)
        self->resumeEdit(message, typed);
    else if (state)
        // The composer has moved on (or closed): the edit waits for the next one to show the place.
        ComposerMemory::of(state).keepRefusedEdit(conversationId, threadTs, {message, typed});
    showNotice(self, QStringLiteral("Edit not saved") + refusalDetail(failure));
}

void Composer::resumeEdit(const Message& message, const QString& typed)
{
    // Back to editing, with what was typed; the draft in the field waits behind it again.
    m_draftBeforeEdit = text();
    // Stopped because the field is about to hold the message; the text it held now waits in
    // m_draftBeforeEdit.
    m_draftTimer->stop();
    m_editing = message;
    showEditing(true);
    setFieldText(typed);
    focusField();
}

// Opens a message for editing, with its wire text turned back into what the member would type.
// Without a store there are no members to resolve, so the raw text is shown.
void Composer::recallForEdit(const Message& message)
{
    // Going from one edit straight to another keeps the first draft: the field then holds a
    // message, and taking it here would overwrite the real draft. The flush has to run before
    // m_editing is set, while the field still holds the draft.
    if (!m_editing) {
        m_draftBeforeEdit = text();
        flushDraft();
    }
    m_draftTimer->stop();
    closeMentions();
    m_editing = message;
    showEditing(true);
    setFieldText(m_state ? editableText(message.text(), m_state->users().inOrder()) : message.text());
    focusField();
}

void Composer::cancelEdit()
{
    if (!m_editing)
        return;
    m_editing.reset();
    showEditing(false);
    closeMentions();
    // Read before it is cleared below. The field shows the draft again exactly as it stood when
    // the edit began.
    setFieldText(m_draftBeforeEdit);
    m_draftBeforeEdit.clear();
    focusField();
}

void Composer::showEditing(bool editing)
{
    m_banner->setVisible(editing);
}

// ---- Mentions ----

void Composer::startMention()
{
    QTextCursor caret = m_field->textCursor();
    const int at = caret.position();
    const QString all = text();
    // An "@" right after a letter, as in an address, is not meant as a mention, so a space goes in
    // front unless the caret is at the start or follows a space or line break. Cursor positions
    // match indexes into the text, so `at - 1` is the character before the caret.
    const bool bare = at == 0 || all[at - 1] == u' ' || all[at - 1] == u'\n';
    // Dropping the selection first means that selected text is kept, not replaced by the "@".
    caret.clearSelection();
    caret.setPosition(at);
    m_programmatic = true;
    caret.insertText(bare ? QStringLiteral("@") : QStringLiteral(" @"));
    m_programmatic = false;
    m_field->setTextCursor(caret);
    closeEmoji();
    updateHasText();
    focusField();
    // Called directly, since the insertion ran under m_programmatic and onEdited did not see it.
    refreshMentions();
}

// Works out from the text and caret which suggestions to show. A mention query comes first, and an
// emoji query is tried when there is none. A query without matches closes the list, which also
// gives Enter and the arrow keys back to their usual meaning. Each refresh starts again at the
// first option.
void Composer::refreshMentions()
{
    const QString typed = text();
    const int caret = m_field->textCursor().position();
    auto query = mentionQueryAt(typed, caret);
    QList<MentionOption> options;
    if (query && m_state) {
        options = mentionOptionsFor(query->query, m_state->users().inOrder(), m_state->myId());
        m_popup->setHeader(QStringLiteral("People and groups"));
    } else if ((query = emojiQueryAt(typed, caret))) {
        options = emojiOptionsFor(query->query);
        m_popup->setHeader(QStringLiteral("Emoji"));
    }
    if (options.isEmpty()) {
        closeMentions();
        return;
    }
    m_mentions = options;
    m_mentionIndex = 0;
    m_mentionStart = query->start;
    showMentions();
}

void Composer::showMentions()
{
    m_popup->setOptions(m_mentions, m_mentionIndex);
    m_popup->show();
}

void Composer::pickMention(int index)
{
    // A click in the popup and a key both lead here, so the index is checked against the current
    // list, and a closed list with its start of -1 is refused.
    if (m_mentionStart < 0 || index < 0 || index >= m_mentions.size())
        return;
    const QString label = m_mentions[index].label;
    // An emoji goes in as its glyph, a mention as "@" and the name.
    const QString inserted = m_mentions[index].glyph.isEmpty() ? u'@' + label : m_mentions[index].glyph;
    QTextCursor caret = m_field->textCursor();
    const int end = caret.position();
    // Selects from the query's start to the caret, so the insertion replaces what was typed: for
    // "hi @sa" with a start of 3 and the caret at 6, picking "Sam" gives "hi @Sam " with the caret
    // after the space.
    caret.setPosition(int(m_mentionStart));
    caret.setPosition(end, QTextCursor::KeepAnchor);
    // Clears the options and the start, so label, glyph and range are taken before it. It also
    // comes before the insertion, as the caret's move would otherwise refresh the list.
    closeMentions();
    m_programmatic = true;
    caret.insertText(inserted + u' ');
    m_programmatic = false;
    m_field->setTextCursor(caret);
    scheduleDraftSave();
    updateHasText();
    focusField();
}

void Composer::closeMentions()
{
    if (m_mentions.isEmpty() && m_mentionStart < 0)
        return;
    m_mentions.clear();
    m_mentionStart = -1;
    m_mentionIndex = 0;
    m_popup->hide();
}

// ---- Emoji, formatting, suggested replies ----

void Composer::toggleEmoji()
{
    const bool open = !m_emoji->isVisible();
    // The frequent emoji are read at each opening, so the row reflects use since the last time.
    if (open && m_state)
        m_emoji->setFrequent(m_state->frequentEmoji());
    m_emoji->setVisible(open);
    m_emojiButton->setActive(open);
    m_emojiButton->setToolTip(open ? QStringLiteral("Close emoji") : QStringLiteral("Emoji"));
}

void Composer::closeEmoji()
{
    m_emoji->hide();
    m_emojiButton->setActive(false);
    m_emojiButton->setToolTip(QStringLiteral("Emoji"));
}

void Composer::insertEmoji(const QString& name)
{
    // The quick table's glyph where it has one (its heart has no variation selector), else the
    // shortcode table's: the picker's search offers every name.
    QString glyph = quickEmojiGlyph(name);
    if (glyph.isEmpty())
        glyph = emojiGlyph(name, QString());
    closeEmoji();
    // A name that neither table knows closes the picker and leaves the text alone.
    if (glyph.isEmpty())
        return;
    QTextCursor caret = m_field->textCursor();
    m_programmatic = true;
    caret.insertText(glyph);
    m_programmatic = false;
    m_field->setTextCursor(caret);
    scheduleDraftSave();
    updateHasText();
    focusField();
}

// Applies a format to the whole text and selection as one value, then writes both back. Anchor and
// position are passed as they are, so a selection made backwards is handed over as such.
void Composer::applyChord(FormatChord chord)
{
    const QTextCursor caret = m_field->textCursor();
    const ComposerValue before{text(), caret.anchor(), caret.position()};
    const ComposerValue after = applyFormat(before, chord);
    QTextCursor edit(m_field->document());
    m_programmatic = true;
    // One edit of the whole text, so a single undo takes the formatting back.
    edit.select(QTextCursor::Document);
    edit.insertText(after.text);
    m_programmatic = false;
    // Replacing the document's text moves the field's caret, so the selection is set again from
    // the formatted value, and after the text is in place so that its positions exist.
    QTextCursor selection = m_field->textCursor();
    selection.setPosition(int(after.base));
    selection.setPosition(int(after.extent), QTextCursor::KeepAnchor);
    m_field->setTextCursor(selection);
    closeMentions();
    scheduleDraftSave();
    updateHasText();
    focusField();
}

void Composer::suggestReplies()
{
    // Suggestions are asked for the conversation selected in the store, so nothing happens while
    // none is selected.
    if (!m_state || !m_state->selectedId())
        return;
    m_suggest->setBusy(true);
    startDetached(this, suggestTask(*m_state->selectedId()));
}

QCoro::Task<> Composer::suggestTask(QString conversationId)
{
    QPointer<Composer> self(this);
    // setConversation raises m_generation, so a different number after the wait means that the
    // composer has moved on, even if it has since come back to the same conversation.
    const quint64 generation = m_generation;
    QStringList replies;
    try {
        // On a failure the list stays empty; showReplies then hides the row and the busy mark is
        // still taken off.
        replies = co_await m_state->api()->suggestReplies(conversationId);
    } catch (...) {
        qCDebug(lcUi) << "reply suggestions failed; none shown";
    }
    // Replies for a conversation left since belong to none shown here.
    if (!self || m_generation != generation)
        co_return;
    m_replies = replies;
    m_suggest->setBusy(false);
    showReplies();
}

void Composer::showReplies()
{
    // Empties the row completely, including the stretch at its end, whose widget is null and can
    // be deleted harmlessly. The chips go at once, so this must not run inside a chip's own click.
    while (QLayoutItem* item = m_replyChips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_replies.isEmpty()) {
        m_replyRow->hide();
        return;
    }
    auto* sparkle = new QLabel(icons::glyph(glyphs::sparkle), m_replyRow);
    sparkle->setFont(TextStyle::iconSmall.font());
    m_replyChips->addWidget(sparkle);
    for (int i = 0; i < m_replies.size(); ++i) {
        auto* chip = new ChipButton(m_replies[i], m_replyRow);
        chip->setObjectName(keys::replyChip(i));
        const QString reply = m_replies[i];
        connect(chip, &QAbstractButton::clicked, this, [this, reply] { useReply(reply); });
        m_replyChips->addWidget(chip);
    }
    m_replyChips->addStretch(1);
    m_replyRow->show();
}

void Composer::useReply(const QString& reply)
{
    // One edit of the whole text, so Ctrl+Z brings back what the member had typed.
    QTextCursor edit(m_field->document());
    m_programmatic = true;
    edit.select(QTextCursor::Document);
    edit.insertText(reply);
    m_programmatic = false;
    m_field->moveCursor(QTextCursor::End);
    updateHasText();
    m_replies.clear();
    // Queued: the chip that was clicked is deleted with the row.
    QMetaObject::invokeMethod(this, &Composer::showReplies, Qt::QueuedConnection);
    focusField();
}

// ---- Attachments ----

void Composer::attachClicked()
{
    // The place is fixed at the click, whatever is selected while the picker is open.
    const QString conversationId = m_conversationId;
    const QString threadTs = m_threadTs;
    QPointer<Composer> self(this);
    const QString path = m_filePicker ? m_filePicker(this) : QString();
    // The picker can run its own event loop, during which the composer may be destroyed. Members
    // are not touched before this check.
    if (!self || path.isEmpty())
        return;
    attachFile(conversationId, threadTs, path);
}

void Composer::offerFiles(const QStringList& paths)
{
    for (const QString& path : paths)
        attachFile(m_conversationId, m_threadTs, path);
}

// Writes a pasted image to a temporary PNG, so that it takes the same upload path as a file from
// disk. Failing to create or write the file is reported as a failed upload.
void Composer::offerImage(const QImage& image)
{
    if (image.isNull())
        return;
    auto file =
        std::make_shared<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/pasted-image-XXXXXX.png"));
    if (!file->open() || !image.save(file.get(), "PNG")) {
        Notices::show(this, QStringLiteral("Upload failed"));
        return;
    }
    // Closing finishes the write but leaves the file on disk; QTemporaryFile removes it when the
    // last shared pointer goes.
    file->close();
    if (!m_state || m_conversationId.isEmpty())
        return;
    // The temporary file lives until the upload has read it.
    startDetached(this, uploadTask(m_conversationId, m_threadTs, file->fileName(), file));
}

void Composer::clearFinishedUploads()
{
    for (int i = 0; i < m_uploadStrips->count(); ++i)
        if (auto* strip = qobject_cast<UploadStrip*>(m_uploadStrips->itemAt(i)->widget()))
            if (strip->isFinished())
                strip->close();
}

void Composer::attachFile(const QString& conversationId, const QString& threadTs, const QString& path)
{
    if (!m_state || conversationId.isEmpty())
        return;
    startDetached(this, uploadTask(conversationId, threadTs, path, nullptr));
}

// Uploads one file to the place it was given for, even if the composer shows another conversation
// by then. The parameters are copies, and `keepAlive` is null for files that belong to the member.
QCoro::Task<> Composer::uploadTask(QString conversationId, QString threadTs, QString path,
                                   std::shared_ptr<QTemporaryFile> keepAlive)
{
    QPointer<Composer> self(this);
    QPointer<AppState> state = m_state;
    // Several uploads can run together and share one attach button: with two running, the first to
    // end leaves the count at 1 and the button busy, and the second clears it.
    ++m_uploadsInFlight;
    m_attach->setBusy(true);
    QPointer<UploadProgress> progress = new UploadProgress(this);
    QPointer<UploadStrip> strip = new UploadStrip(QFileInfo(path).fileName(), progress, this);
    m_uploadStrips->addWidget(strip);
    bool failed = false;
    try {
        co_await state->uploadFile(conversationId, path, threadTs, progress);
    } catch (...) {
        failed = true;
    }
    // Released as soon as the upload has ended, before the check that may leave early, so a pasted
    // image's file does not stay behind.
    keepAlive.reset();
    if (!self)
        co_return;
    // Read before the progress object is scheduled for deletion. A failure caused by the member's
    // own cancelling thus stays without a notice.
    const bool cancelled = progress && progress->isCancelled();
    if (strip)
        strip->done();
    if (progress)
        progress->deleteLater();
    if (--m_uploadsInFlight == 0)
        m_attach->setBusy(false);
    // A cancelled upload is what the member asked for, not a failure.
    if (failed && !cancelled)
        Notices::show(this, QStringLiteral("Upload failed"));
}

// ---- Drafts ----

void Composer::scheduleDraftSave()
{
    // Called after each change that should outlast the composer. Text of an open edit is not a
    // draft and is skipped. A thread's text goes to memory at once, as that needs no request,
    // while a conversation's waits for the timer.
    if (m_editing)
        return;
    if (m_isThread) {
        if (m_state)
            ComposerMemory::of(m_state).setThreadText(m_conversationId, m_threadTs, text());
        return;
    }
    m_draftTimer->stop();
    if (!m_conversationId.isEmpty())
        m_draftTimer->start();
}

// Saves the current draft without waiting for the timer. It must run while m_conversationId and
// m_threadTs still name the old place, as the draft is filed under them.
void Composer::flushDraft()
{
    m_draftTimer->stop();
    if (m_conversationId.isEmpty() || !m_state)
        return;
    // While editing, the field holds the message, not a draft: what was there before is the draft.
    const QString draft = m_editing ? m_draftBeforeEdit : text();
    if (m_isThread)
        ComposerMemory::of(m_state).setThreadText(m_conversationId, m_threadTs, draft);
    else
        saveDraftNow(m_conversationId, draft);
}

void Composer::saveDraftNow(const QString& conversationId, const QString& draft)
{
    if (!m_state || conversationId.isEmpty() || m_isThread)
        return;
    ComposerMemory& memory = ComposerMemory::of(m_state);
    if (draft.isEmpty() && memory.isSending(conversationId)) {
        // Held back until the message is on the server (or handed back on a refusal).
        memory.oweEmptyDraft(conversationId);
        return;
    }
    // A newer draft settles the matter: without dropping the held-back empty one, the end of a
    // send could later wipe what is saved here.
    memory.takeOwedEmptyDraft(conversationId);
    // Started on the store, not on this composer, because flushDraft also comes here from the
    // destructor.
    startDetached(m_state.data(), m_state->saveDraft(conversationId, draft));
}

// Brings back what was left at this place: unsent text, and an edit that was refused while no
// composer could take it back. The refused edit is taken out of memory, so it is offered once.
void Composer::restoreDraft()
{
    if (m_conversationId.isEmpty() || !m_state)
        return;
    const auto refused = ComposerMemory::of(m_state).takeRefusedEdit(m_conversationId, m_threadTs);
    if (m_isThread) {
        // The thread's text goes in before the edit is resumed, because resumeEdit takes whatever
        // the field holds as the draft to wait behind it.
        setFieldText(ComposerMemory::of(m_state).threadText(m_conversationId, m_threadTs));
        if (refused)
            resumeEdit(refused->message, refused->typed);
        return;
    }
    // Here the order is the reverse: the draft is still to be loaded, so the edit opens first and
    // restoreDraftTask puts the draft behind it when it arrives.
    if (refused)
        resumeEdit(refused->message, refused->typed);
    startDetached(this, restoreDraftTask(m_conversationId));
}

QCoro::Task<> Composer::restoreDraftTask(QString conversationId)
{
    QPointer<Composer> self(this);
    const quint64 generation = m_generation;
    const QString draft = co_await m_state->loadDraft(conversationId);
    // A draft that arrives after the member has typed, or for a conversation left since, is dropped.
    if (!self)
        co_return;
    if (m_generation == generation && !draft.isEmpty()) {
        // While an edit is open the draft waits behind it.
        if (m_editing && m_draftBeforeEdit.isEmpty())
            m_draftBeforeEdit = draft;
        else if (!m_editing && text().isEmpty())
            setFieldText(draft);
    }
    // Sent whether or not the draft was used, so it marks the end of loading, not a change of the
    // text.
    emit draftLoaded();
}

// Moves the composer to another place, or does nothing if it is already there, which keeps the
// text and caret. A composer for conversations ignores `threadTs`. Uploads and sends already
// running go on, each with its own copy of the old place.
void Composer::setConversation(const QString& conversationId, const QString& threadTs)
{
    const QString thread = m_isThread ? threadTs : QString();
    if (shows(conversationId, thread))
        return;
    // First of all, while the ids and a possible open edit still belong to the old place; after
    // the lines below, the old text would be lost or filed under the new conversation.
    flushDraft();
    // Makes replies and drafts still being loaded for the old place stale. It must be raised
    // before restoreDraft, whose task takes the new number.
    ++m_generation;
    m_conversationId = conversationId;
    m_threadTs = thread;
    m_editing.reset();
    m_draftBeforeEdit.clear();
    showEditing(false);
    closeMentions();
    m_replies.clear();
    showReplies();
    m_suggest->setBusy(false);
    closeEmoji();
    clearFinishedUploads();
    // The field has to be empty before restoreDraft: a loaded draft is put only into an empty
    // field, and a resumed edit would take leftover text for its draft.
    setFieldText(QString());
    updateHint();
    restoreDraft();
    if (!conversationId.isEmpty())
        focusField();
}

// ---- Look ----

void Composer::updateHint()
{
    // Stays empty when the conversation is not in the store yet; updateActionRow calls this again
    // when the conversations or members change.
    QString hint;
    if (m_isThread) {
        hint = QStringLiteral("Reply...");
    } else if (m_state) {
        for (const Conversation& c : m_state->conversations()) {
            if (c.id() != m_conversationId)
                continue;
            hint = c.isDM() || c.isGroupDM() ? QStringLiteral("Message ") + m_state->sidebarLabel(c)
                                             : QStringLiteral("Message #") + c.name();
            break;
        }
    }
    // Written only on a real change, so frequent store updates do not touch the field or announce
    // the same accessible name again.
    if (hint != m_field->placeholderText()) {
        m_field->setPlaceholderText(hint);
        m_field->setAccessibleName(hint);
    }
}

void Composer::updateActionRow()
{
    updateHint();
    const bool on = m_state && m_state->prefs().formattingToolbar();
    const bool wide = PrimaryViewSizeScope::of(this) > PrimaryViewSize::xs;
    // The bar needs both the preference and enough width, but the toggle button shows the
    // preference alone. On the narrowest size the button can therefore be on while no bar is
    // visible.
    m_toolbar->setVisible(on && wide);
    m_toggleToolbar->setChecked(on);
    m_toggleToolbar->setActive(on);
    m_toggleToolbar->setToolTip(on ? QStringLiteral("Hide formatting toolbar")
                                   : QStringLiteral("Show formatting toolbar"));
}

void Composer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    PrimaryViewSizeScope* scope = PrimaryViewSizeScope::scopeOf(this);
    // Looked up on showing, when the composer sits in its final parent chain. The comparison keeps
    // repeated show events under the same scope from adding another connection.
    if (scope && m_sizeScope != scope) {
        m_sizeScope = scope;
        connect(scope, &PrimaryViewSizeScope::sizeChanged, this, &Composer::updateActionRow);
    }
    updateActionRow();
}

void Composer::applyFieldPalette()
{
    // The box paints the surface; the field only draws text, its hint in the muted colour.
    const OstrelTheme& theme = OstrelTheme::of(this);
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme.text);
    palette.setColor(QPalette::PlaceholderText, theme.textMuted);
    m_field->setPalette(palette);
}

void Composer::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The field's palette is set explicitly, so it has to be rebuilt from the theme here. Changing
    // the field's own palette does not send this event back to the composer, so there is no loop.
    if (event->type() == QEvent::PaletteChange && m_field)
        applyFieldPalette();
}

void Composer::paintEvent(QPaintEvent*)
{
    // Transparent: the box paints itself; the host's surface shows around it.
}

} // namespace ostrel
