#pragma once
// The emoji picker: a small popover with a search field over the 16 quick emoji, wrapping into
// rows; typing in the field shows the shortcodes that match instead (names and aliases), Enter
// picking the first. Reactions show it in a modal layer; the composer shows it inline.

#include <QList>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace ostrel {

class EmojiPicker : public QWidget
{
    Q_OBJECT
public:
    // `onPick` receives the chosen emoji's shortcode name (also emitted as picked()).
    explicit EmojiPicker(std::function<void(const QString&)> onPick = {}, QWidget* parent = nullptr);

    static constexpr int kColumns = 8;
    // The most matches a search shows.
    static constexpr int kMostFound = 48;

    [[nodiscard]] QLineEdit* searchField() const { return m_search; }
    // The member's most used emoji (the server's frequent list, most used first): the first
    // kMostFrequent known ones lead the quick emoji, which then leave out what they repeat.
    void setFrequent(const QStringList& names);
    static constexpr int kMostFrequent = 8;

signals:
    void picked(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    // A picker shown again starts from the quick emoji.
    void hideEvent(QHideEvent* event) override;

private:
    // Shows the quick emoji for an empty query, else the matches.
    void showFor(const QString& query);
    void choose(const QString& name);

    std::function<void(const QString&)> m_onPick;
    QLineEdit* m_search;
    QGridLayout* m_grid;
    QLabel* m_nothing; // "No emoji found"
    QList<QAbstractButton*> m_buttons;
    QString m_first; // the first shown emoji's name: what Enter picks
    QStringList m_frequent;
};

} // namespace ostrel
