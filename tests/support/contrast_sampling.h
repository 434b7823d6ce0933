#pragma once
// Reading text contrast from a window's own pixels: the window is drawn at twice its size, a
// place on it is named, and the ink there is measured against the background it sits on
// (relative luminance contrast, as for readable text: 4.5 or more).

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

class QWidget;

namespace ostrel::test {

[[nodiscard]] double luminance(const QColor& c);
[[nodiscard]] double contrast(const QColor& a, const QColor& b);

// The commonest colour of `area`, ignoring the colour `except` when `skip` is set.
[[nodiscard]] QRgb commonest(const QImage& image, const QRect& area, QRgb except = 0, bool skip = false);

// How the most contrasting pixel of `area` stands out from `background`.
[[nodiscard]] double inkContrast(const QImage& image, const QRect& area, QRgb background);

// One line of ink: the pixel rows between rows of nothing but the background.
struct Band
{
    int top;
    int bottom;
    double contrast;
};

[[nodiscard]] QList<Band> inkBands(const QImage& image, const QRect& area);

// A place on screen to read, and how: one piece of text on its own background, every line of
// text in a row, or a box (inline code, a code block) set on the surface around it.
struct Sample
{
    enum class Kind {
        text,
        lines,
        codeBox,
        rule, // a hairline between parts: seen against the surface, never a bright or dark stripe
    };
    QString label;
    QRect rect; // window coordinates
    Kind kind = Kind::text;
    int minLines = 1;
};

[[nodiscard]] QRect inWindow(const QWidget* widget, const QRect& local);
[[nodiscard]] QRect inWindow(const QWidget* widget);

// The window drawn at twice its size, so that the strokes of regular text are wide enough to show
// their full colour rather than only their anti-aliased edges.
[[nodiscard]] QImage picture(QWidget* window);

// What is wrong with a sample on the window's picture, or empty when it reads well. `surface` is
// what a code box stands on: the box must not glare on it.
[[nodiscard]] QString judge(const QImage& image, const Sample& s, const QColor& surface);

} // namespace ostrel::test
