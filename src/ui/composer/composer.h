#pragma once
// The box in which the member writes: under the conversation's message list (key "composer") and at
// the bottom of the thread panel (key "thread-composer"). It edits plain marked-up text with live
// styling, formats it from chords or its toolbar, completes mentions, inserts emoji, attaches files,
// offers suggested replies, sends new messages and edits the member's own last one.
//
// Nothing the member typed is lost to a refusal: the text of a refused send or edit comes back into
// the composer it was written in, with a notice. The conversation composer keeps its draft on the
// server; the thread composer keeps its text in memory per (conversation, thread) and never touches
// the conversation's draft.
//
// Hosting it:
//     auto* composer = new Composer(state, conversationId);           // the conversation pane
//     auto* reply = new Composer(state, conversationId, rootTs);      // the thread panel
//     composer->setConversation(otherId);                             // on a change of selection

#include "composer_text.h"
#include "message.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QTemporaryFile;
class QTimer;
class QHBoxLayout;
class QVBoxLayout;

namespace ostrel {

class AppState;
class ArrowToolbar;
class ComposerButton;
class ComposerField;
class ComposerHighlighter;
class EmojiPicker;
class MentionPopup;
class SpellChecker;
enum class FormatChord;

class Composer : public QWidget
{
    Q_OBJECT
public:
    // A thread composer when `threadTs` is given (it stays one; its key is "thread-composer").
    Composer(AppState* state, const QString& conversationId, const QString& threadTs = {},
             QWidget* parent = nullptr);
    ~Composer() override;

    // Saves what is typed for the old conversation (or thread), then shows the new one's draft.
    void setConversation(const QString& conversationId, const QString& threadTs = {});
    [[nodiscard]] const QString& conversationId() const { return m_conversationId; }
    [[nodiscard]] const QString& threadTs() const { return m_threadTs; }
    [[nodiscard]] bool isThreadComposer() const { return m_isThread; }

    [[nodiscard]] ComposerField* field() const { return m_field; }
    // Underlines misspelt words with `checker` and offers its suggestions; the store's checker is
    // used from the start when it has one. None turns checking off.
    void useSpellChecker(SpellChecker* checker);
    [[nodiscard]] QString text() const;
    [[nodiscard]] QString hint() const;
    void focusField();
    // Saves what is typed now rather than after the pause (the member is leaving).
    void flushDraft();

    // Puts the member's own message into the field for editing; what was typed comes back when the
    // edit is cancelled or sent.
    void recallForEdit(const Message& message);
    [[nodiscard]] const std::optional<Message>& editingMessage() const { return m_editing; }

    // The file chooser the attach button opens: gives a local path, or "" when cancelled. A native
    // dialog by default.
    void setFilePicker(std::function<QString(QWidget*)> picker) { m_filePicker = std::move(picker); }
    // Attaches the file to `conversationId` (and thread), streamed from disk.
    void attachFile(const QString& conversationId, const QString& threadTs, const QString& path);

    // Formatting, as a chord or a toolbar button does it.
    void applyChord(FormatChord chord);

    // The mention popup's entries and highlighted row, for the popup and tests.
    [[nodiscard]] const QList<MentionOption>& mentionOptions() const { return m_mentions; }
    [[nodiscard]] int mentionIndex() const { return m_mentionIndex; }

signals:
    // A new message or an edit left the composer (before the server has answered).
    void submitted();
    // The conversation's saved draft has been read (and shown, when the field was still empty).
    void draftLoaded();
    // Page Up (-1) or Page Down (+1) in the field: the messages above scroll by a page.
    void pageRequested(int direction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildBox();
    bool onKey(QKeyEvent* event);
    void onEdited();
    void send();
    void cancelEdit();
    void startMention();
    void refreshMentions();
    void pickMention(int index);
    void closeMentions();
    void showMentions();
    void toggleEmoji();
    void closeEmoji();
    void insertEmoji(const QString& name);
    void suggestReplies();
    void useReply(const QString& reply);
    void showReplies();
    void attachClicked();
    void offerFiles(const QStringList& paths);
    void offerImage(const QImage& image);
    // Strips of uploads whose bytes are all sent leave the view; running ones stay.
    void clearFinishedUploads();

    // Draft keeping: the conversation composer's server draft, the thread composer's memory.
    void scheduleDraftSave();
    void saveDraftNow(const QString& conversationId, const QString& text);
    void restoreDraft();

    void setFieldText(const QString& text);
    void updateHasText();
    void applyFieldPalette();
    void updateHint();
    void updateActionRow();
    void showEditing(bool editing);
    [[nodiscard]] bool shows(const QString& conversationId, const QString& threadTs) const;
    [[nodiscard]] QList<Message> recallCandidates() const;

    // The detached halves of sending, editing, loading and uploading: each re-checks the composer
    // and the store after every wait.
    QCoro::Task<> sendTask(QString conversationId, QString threadTs, QString wire, QString typed);
    QCoro::Task<> editTask(Message message, QString wire, QString typed);
    void resumeEdit(const Message& message, const QString& typed);
    QCoro::Task<> restoreDraftTask(QString conversationId);
    QCoro::Task<> suggestTask(QString conversationId);
    QCoro::Task<> uploadTask(QString conversationId, QString threadTs, QString path,
                             std::shared_ptr<QTemporaryFile> keepAlive);
    // Puts refused text back where it was written: into this composer when it still shows that
    // place, else into that place's draft.
    void giveBack(const QString& conversationId, const QString& threadTs, const QString& typed);

    QPointer<AppState> m_state;
    QString m_conversationId;
    QString m_threadTs;
    bool m_isThread;

    ComposerField* m_field = nullptr;
    ComposerHighlighter* m_highlighter = nullptr;
    MentionPopup* m_popup = nullptr;
    EmojiPicker* m_emoji = nullptr;
    QWidget* m_banner = nullptr;
    QWidget* m_replyRow = nullptr;
    QHBoxLayout* m_replyChips = nullptr;
    QWidget* m_box = nullptr;
    QVBoxLayout* m_uploadStrips = nullptr;
    ArrowToolbar* m_toolbar = nullptr;
    ComposerButton* m_toggleToolbar = nullptr;
    ComposerButton* m_suggest = nullptr;
    ComposerButton* m_mentionButton = nullptr;
    ComposerButton* m_emojiButton = nullptr;
    ComposerButton* m_attach = nullptr;
    ComposerButton* m_send = nullptr;
    QTimer* m_draftTimer = nullptr;

    bool m_hasText = false;
    bool m_programmatic = false;
    // The field's text as of its last change, to tell text edits from restyling.
    QString m_lastText;
    QList<MentionOption> m_mentions;
    int m_mentionIndex = 0;
    qsizetype m_mentionStart = -1;
    QStringList m_replies;
    std::optional<Message> m_editing;
    // What the field held when an edit began; it returns when the edit ends.
    QString m_draftBeforeEdit;
    // Bumped on every change of conversation, so a late draft for an earlier one is dropped.
    quint64 m_generation = 0;
    int m_uploadsInFlight = 0;
    std::function<QString(QWidget*)> m_filePicker;
    QPointer<QObject> m_sizeScope;
};

} // namespace ostrel
