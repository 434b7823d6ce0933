#pragma once
// The emoji picker: a small popover with a search field, category tabs (the member's frequent and
// quick emoji first, then the standard groups), a scrolling grid of the chosen category wrapping
// into rows, and a skin-tone choice applied to the emoji that have tones. Typing in the field shows
// the emoji that match instead (names, aliases and keywords), Enter picking the first. Reactions
// show it in a modal layer; the composer shows it inline.

#include "emoji_catalog.h"

#include <QList>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;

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
    // The grid's rows in view before it scrolls.
    static constexpr int kVisibleRows = 6;

    // The tab shown: 0 the frequent and quick emoji, then 1 + the index of an emoji group.
    [[nodiscard]] int tab() const { return m_tab; }
    void setTab(int tab);
    // The skin tone of the tiles, kept on the device (appEmojiTone()); `picked` still gives the
    // plain name, so a caller inserting a glyph applies this tone itself.
    [[nodiscard]] SkinTone skinTone() const { return m_tone; }
    // The glyph to insert for a picked name: the quick table's, else the shortcode table's, in
    // the picker's skin tone where it has tones; "" for an unknown name.
    [[nodiscard]] QString glyphFor(const QString& name) const;
    // Reactions are shortcode names the server keeps without tones: their picker hides the tone
    // choice and shows every emoji plain, so the tile looks like the chip it makes.
    void setTonesOffered(bool offered);
    [[nodiscard]] bool tonesOffered() const { return m_tonesOffered; }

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

    void applyTone(SkinTone tone);

    std::function<void(const QString&)> m_onPick;
    QLineEdit* m_search;
    QLabel* m_heading;
    QScrollArea* m_scroll;
    QWidget* m_gridHost;
    QGridLayout* m_grid;
    QList<QAbstractButton*> m_tabs;
    QList<QAbstractButton*> m_tones;
    QWidget* m_toneRow = nullptr;
    bool m_tonesOffered = true;
    int m_tab = 0;
    SkinTone m_tone = SkinTone::none;
    QLabel* m_nothing; // "No emoji found"
    QList<QAbstractButton*> m_buttons;
    QString m_first; // the first shown emoji's name: what Enter picks
    QStringList m_frequent;
};

} // namespace ostrel
