#pragma once
// The quick switcher: a modal card in which the member types part of a channel's or a person's name
// and jumps there with the keyboard. Results are ranked by QuickSwitchIndex and painted in one list;
// Up and Down move the highlight (wrapping), Enter opens it, Escape closes, Tab moves between the
// field and the list. Choosing a channel selects it; choosing a person selects the one-to-one
// direct message with them, or starts one.

#include "quick_switch_rank.h"

#include <QDialog>
#include <QList>
#include <QPoint>
#include <QPointer>

class QLabel;
class QLineEdit;

namespace ostrel {

class AppState;
class FindRowList;
class ChangeSet;
class Conversation;
class ChannelGlyph;
class QuickSwitcherList;

class QuickSwitcher : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 52;
    static constexpr int kMaxListHeight = 364; // seven rows
    static constexpr int kEmptyHeight = 72;
    static constexpr int kHintHeight = 34;

    explicit QuickSwitcher(AppState* state, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* field() const { return m_field; }
    [[nodiscard]] const QList<QuickSwitchEntry>& entries() const { return m_entries; }
    [[nodiscard]] int selected() const { return m_selected; }
    [[nodiscard]] FindRowList* list() const;

    // Moves the highlight by `step`, wrapping at both ends, and scrolls it into view.
    void move(int step);
    // Opens the highlighted entry; once only, however often it is asked.
    void openSelected();
    void openEntry(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void storeChanged(const ChangeSet& what);
    void rebuildIndex();
    // Ranks for the field's text again; `keepSelection` keeps the highlight (clamped) instead of
    // going back to the first row.
    void recompute(bool keepSelection);
    void setSelected(int index);
    void syncList();
    // Handles the switcher's own keys wherever focus is inside it; true when taken.
    bool handleKey(QKeyEvent* key);

    QPointer<AppState> m_state;
    QLineEdit* m_field;
    QuickSwitcherList* m_list;
    QLabel* m_empty;
    QuickSwitchIndex m_index;
    QList<QuickSwitchEntry> m_entries;
    int m_selected = 0;
    bool m_opening = false;
    // The field's caret and selection length when the results last started from the top.
    QPoint m_caret;
};

// The one-to-one direct message with the member: the first "im" conversation with exactly two
// member ids, one of them `userId`.
[[nodiscard]] std::optional<QString> existingDirectMessage(const QList<Conversation>& conversations,
                                                           const QString& userId);

// The leading glyph of a conversation's result row (key "qs-glyph-{id}"), in the row's label
// colour: white on the highlighted row, the theme's text colour otherwise.
[[nodiscard]] ChannelGlyph* quickSwitcherGlyph(const Conversation& conversation, bool highlighted,
                                               QWidget* parent);

// Opens the switcher over `parent`'s window, dimmed behind it (not waited for); null when one is
// open already.
QuickSwitcher* showQuickSwitcher(QWidget* parent, AppState* state);

} // namespace ostrel
