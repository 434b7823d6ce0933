#pragma once
// The composer's text field: plain text only (pasted rich text arrives as its plain text), one to
// five lines tall before it scrolls, with the composer deciding about each key press first. Files
// pasted or dropped onto it are handed to the composer instead of being inserted.

#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>

#include <functional>

class QImage;
class QMenu;

namespace ostrel {

class ComposerHighlighter;
class SpellChecker;

class ComposerField : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit ComposerField(QWidget* parent = nullptr);

    // Runs first for every key press; true when it consumed the key.
    void setKeyHandler(std::function<bool(QKeyEvent*)> handler) { m_keyHandler = std::move(handler); }
    // Whether an input method is composing text (a pre-edit is showing).
    [[nodiscard]] bool isComposing() const { return m_composing; }

    // Offers `checker`'s suggestions and "Add to dictionary" in the context menu for the words
    // `highlighter` underlines.
    void setSpellChecking(ComposerHighlighter* highlighter, SpellChecker* checker);
    // The context menu for a point in the viewport: spelling actions for a misspelt word there, then
    // the standard editing actions. The caller owns it.
    [[nodiscard]] QMenu* contextMenuAt(QPoint viewportPos);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // Local files pasted or dropped onto the field.
    void filesOffered(const QStringList& paths);
    // An image pasted from the clipboard.
    void imageOffered(const QImage& image);
    void focusChanged(bool focused);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    [[nodiscard]] bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void fitHeight();
    void addSpellingActions(QMenu* menu, int position);

    std::function<bool(QKeyEvent*)> m_keyHandler;
    bool m_composing = false;
    ComposerHighlighter* m_highlighter = nullptr;
    QPointer<SpellChecker> m_spellChecker;
};

} // namespace ostrel
