#pragma once
// The mention popup above the composer: "People and groups", then one row per option (a keyword's
// "@" badge or the member's avatar, the label in bold and the detail after it). It also offers the
// emoji of a shortcode being typed, under "Emoji", each with its glyph. The composer keeps
// the options and the highlighted row; the popup shows them and reports clicks.

#include "composer_text.h"

#include <QFrame>
#include <QList>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace ostrel {

class MentionPopup : public QFrame
{
    Q_OBJECT
public:
    explicit MentionPopup(QWidget* parent = nullptr);

    void setOptions(const QList<MentionOption>& options, int highlighted);
    // "People and groups" for mentions, "Emoji" while a shortcode is completed.
    void setHeader(const QString& text);
    void setHighlighted(int index);
    [[nodiscard]] int highlighted() const { return m_highlighted; }

signals:
    void picked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_header;
    QScrollArea* m_scroll;
    QWidget* m_rows;
    QVBoxLayout* m_rowLayout;
    QList<QWidget*> m_rowWidgets;
    int m_highlighted = 0;
};

} // namespace ostrel
