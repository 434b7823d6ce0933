#pragma once
// A channel's glyph as a small view of its own, for lists that show channels beside people: "#"
// for a public channel, a smaller lock for a private one, bold, in the colour of the row's label.

#include <QColor>
#include <QFont>
#include <QWidget>

namespace ostrel {

class ChannelGlyph : public QWidget
{
    Q_OBJECT
public:
    // The leading slot the glyph sits centred in.
    static constexpr int kSlotWidth = 30;

    ChannelGlyph(bool isPrivate, const QColor& color, QWidget* parent = nullptr);

    // "🔒" for a private channel, "#" otherwise.
    [[nodiscard]] static QString glyphText(bool isPrivate);
    // Bold, at 13 pixels for the lock and 18 for the hash.
    [[nodiscard]] static QFont glyphFont(bool isPrivate);

    [[nodiscard]] bool isPrivate() const { return m_private; }
    [[nodiscard]] QString text() const { return glyphText(m_private); }
    [[nodiscard]] const QColor& color() const { return m_color; }
    // The row's label colour changes with its highlight.
    void setColor(const QColor& color);

    [[nodiscard]] QSize sizeHint() const override { return {kSlotWidth, kSlotWidth}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_private;
    QColor m_color;
};

} // namespace ostrel
