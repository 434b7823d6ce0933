#pragma once
// The quick switcher: a modal card with a query field in which the member types part of a channel
// or a person's name. It has the frame so far (field, divider, hint bar); its ranked results arrive
// with the jump-to logic.

#include <QDialog>
#include <QPointer>

class QLineEdit;

namespace ostrel {

class AppState;
class Conversation;

class ChannelGlyph;

class QuickSwitcher : public QDialog
{
    Q_OBJECT
public:
    explicit QuickSwitcher(AppState* state, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* field() const { return m_field; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<AppState> m_state;
    QLineEdit* m_field;
};

// The leading glyph of a conversation's result row (key "qs-glyph-{id}"), in the row's label
// colour: white on the highlighted row, the theme's text colour otherwise.
[[nodiscard]] ChannelGlyph* quickSwitcherGlyph(const Conversation& conversation, bool highlighted,
                                               QWidget* parent);

// Opens the switcher over `parent`'s window, dimmed behind it (not waited for).
void showQuickSwitcher(QWidget* parent, AppState* state);

} // namespace ostrel
