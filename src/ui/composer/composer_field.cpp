/*
 * Grows a plain text edit with its content and filters what reaches it. Keys go to the installed
 * handler first and to the editor only if it declines. Pasted or dropped data is either offered
 * through a signal, as files or an image, or inserted as plain text. The context menu combines the
 * highlighter's misspelt ranges with the checker's suggestions, and a chosen suggestion edits the
 * document directly.
 */
#include "composer_field.h"

#include "common/element_keys.h"
#include "composer_highlighter.h"
#include "spell_checker.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>

#include <algorithm>

namespace ostrel {
namespace {

// Counted in laid-out lines, so a long wrapped paragraph uses up several.
constexpr int kMaxLines = 5;

// Keeps the local paths and drops other URLs. An empty result means there are no files to offer,
// even if the data holds web links.
QStringList localFiles(const QMimeData* source)
{
    QStringList paths;
    if (!source->hasUrls())
        return paths;
    for (const QUrl& url : source->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

} // namespace

ComposerField::ComposerField(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(2);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &ComposerField::fitHeight);
    // The signal reports only later size changes, so the height of the empty field is set here.
    fitHeight();
}

// A plain text document's layout gives its height in lines, not pixels, hence the multiplication.
// With a line spacing of 18, a document margin of 2 and no contents margins, three lines give 3 *
// 18 + 4 = 58, and seven are clamped to five, giving 94.
QSize ComposerField::sizeHint() const
{
    const auto lines = std::clamp(int(document()->size().height()), 1, kMaxLines);
    const int margins =
        int(2 * document()->documentMargin()) + contentsMargins().top() + contentsMargins().bottom();
    return {QPlainTextEdit::sizeHint().width(), lines * fontMetrics().lineSpacing() + margins};
}

void ComposerField::fitHeight()
{
    const int height = sizeHint().height();
    // Setting the height only when it differs avoids needless relayouts, since this runs on each
    // change of document size.
    if (height != this->height())
        setFixedHeight(height);
    setVerticalScrollBarPolicy(document()->size().height() > kMaxLines ? Qt::ScrollBarAsNeeded
                                                                       : Qt::ScrollBarAlwaysOff);
}

bool ComposerField::event(QEvent* event)
{
    // Tab moves focus before a key press reaches keyPressEvent; the composer may want it first (to
    // pick a mention).
    if (event->type() == QEvent::KeyPress && m_keyHandler) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A declined Tab falls through to the base class, which moves the focus. Shift+Tab arrives
        // as Key_Backtab and is not caught here.
        if (key->key() == Qt::Key_Tab && m_keyHandler(key)) {
            event->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void ComposerField::keyPressEvent(QKeyEvent* event)
{
    if (m_keyHandler && m_keyHandler(event)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ComposerField::inputMethodEvent(QInputMethodEvent* event)
{
    // Set before the base class handles the event, so code that runs on the resulting text change
    // already sees the new state. A commit carries an empty pre-edit and clears the flag.
    m_composing = !event->preeditString().isEmpty();
    QPlainTextEdit::inputMethodEvent(event);
}

// Qt asks this before a paste or drop, so it has to accept each kind that insertFromMimeData
// handles.
bool ComposerField::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasText() || source->hasHtml() || source->hasImage() || !localFiles(source).isEmpty();
}

// The order decides between formats offered together: local files win over the rest, text wins
// over an image, and HTML is converted only when there is no plain text. The conversion leaves a
// placeholder character for each embedded image, which is removed.
void ComposerField::insertFromMimeData(const QMimeData* source)
{
    const QStringList files = localFiles(source);
    if (!files.isEmpty()) {
        emit filesOffered(files);
        return;
    }
    if (source->hasImage() && !source->hasText()) {
        emit imageOffered(qvariant_cast<QImage>(source->imageData()));
        return;
    }
    // Only the plain text of whatever was pasted: rich text and HTML never reach the document.
    if (source->hasText())
        insertPlainText(source->text());
    else if (source->hasHtml())
        insertPlainText(QTextDocumentFragment::fromHtml(source->html())
                            .toPlainText()
                            .remove(QChar::ObjectReplacementCharacter));
}

void ComposerField::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    emit focusChanged(true);
}

void ComposerField::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    emit focusChanged(false);
}

// Passing null for either one leaves the menu without spelling actions. The checker is tracked by
// a QPointer and may be destroyed first; the highlighter is a plain pointer and must stay alive
// while menus can be opened.
void ComposerField::setSpellChecking(ComposerHighlighter* highlighter, SpellChecker* checker)
{
    m_highlighter = highlighter;
    m_spellChecker = checker;
}

QMenu* ComposerField::contextMenuAt(QPoint viewportPos)
{
    QMenu* menu = createStandardContextMenu(viewportPos);
    addSpellingActions(menu, cursorForPosition(viewportPos).position());
    return menu;
}

void ComposerField::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = contextMenuAt(event->pos());
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void ComposerField::addSpellingActions(QMenu* menu, int position)
{
    if (!m_highlighter || !m_spellChecker)
        return;
    const std::optional<WordRange> word = m_highlighter->misspeltWordAt(position);
    if (!word)
        return;
    const QString text = toPlainText().mid(word->start, word->length);
    // Inserting each entry before the first standard action keeps them in order: suggestions, "Add
    // to dictionary", a separator, then the editing actions.
    QAction* before = menu->actions().value(0);
    // No value means the answer is not ready yet, while an empty list means there is nothing to
    // suggest; the disabled entry tells the two apart.
    const std::optional<QStringList> suggestions = m_spellChecker->suggestions(text);
    if (!suggestions || suggestions->isEmpty()) {
        QAction* none = new QAction(suggestions ? QStringLiteral("No suggestions")
                                                : QStringLiteral("Looking for suggestions\u2026"),
                                    menu);
        none->setEnabled(false);
        menu->insertAction(before, none);
    }
    int index = 0;
    for (const QString& suggestion : suggestions.value_or(QStringList())) {
        auto* action = new QAction(suggestion, menu);
        action->setObjectName(keys::spellingSuggestion(index++));
        // The word is found again at the time of the click, in case the text changed meanwhile.
        connect(action, &QAction::triggered, this, [this, range = *word, text, suggestion] {
            // If text typed earlier in the document has shifted the word, the old range no longer
            // matches and the click does nothing.
            if (toPlainText().mid(range.start, range.length) != text)
                return;
            QTextCursor cursor(document());
            cursor.setPosition(int(range.start));
            cursor.setPosition(int(range.end()), QTextCursor::KeepAnchor);
            cursor.insertText(suggestion);
        });
        menu->insertAction(before, action);
    }
    auto* add = new QAction(QStringLiteral("Add to dictionary"), menu);
    add->setObjectName(keys::spellingAdd);
    connect(add, &QAction::triggered, this, [checker = m_spellChecker, text] {
        if (checker)
            checker->addToDictionary(text);
    });
    menu->insertAction(before, add);
    menu->insertSeparator(before);
}

} // namespace ostrel
