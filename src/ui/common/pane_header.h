#pragma once
// The pieces the thread panel and the threads and activity lists build their headers from. They
// read the palette when they paint, so a change of colour mode shows at once, and they show member
// text as plain text only.
//
//     auto* header = new PaneHeader(this);                     // 49 px, bottom border
//     header->row()->addWidget(new PaneText(QStringLiteral("Thread"), font, PaneInk::text));
//     header->row()->addWidget(new PaneButton(icons::close, {}, header));

#include <QAbstractButton>
#include <QFont>
#include <QWidget>

class QHBoxLayout;

namespace ostrel {

struct OstrelTheme;

// The theme colour a piece paints its text in.
enum class PaneInk { text, muted, link, green };
[[nodiscard]] QColor paneInk(const OstrelTheme& theme, PaneInk ink);

// One line of plain text, cut with "…" when it does not fit.
class PaneText : public QWidget
{
    Q_OBJECT
public:
    PaneText(const QString& text, const QFont& font, PaneInk ink, QWidget* parent = nullptr);
    void setText(const QString& text);
    [[nodiscard]] const QString& text() const { return m_text; }
    void setInk(PaneInk ink);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    PaneInk m_ink;
};

// A flat header button: an icon and, when given, a text; the hover colour under the pointer.
class PaneButton : public QAbstractButton
{
    Q_OBJECT
public:
    PaneButton(char16_t icon, const QString& text, QWidget* parent = nullptr);
    void setGlyph(char16_t icon, const QString& text);
    [[nodiscard]] char16_t glyph() const { return m_icon; }
    void setInk(PaneInk ink);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    char16_t m_icon;
    PaneInk m_ink = PaneInk::muted;
    bool m_hovered = false;
};

// The 49-pixel header with its bottom border; children go into row().
class PaneHeader : public QWidget
{
    Q_OBJECT
public:
    explicit PaneHeader(QWidget* parent = nullptr);
    [[nodiscard]] QHBoxLayout* row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_row;
};

} // namespace ostrel
