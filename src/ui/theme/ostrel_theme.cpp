/*
 * Builds the three fixed palettes and derives from them the colours, fonts and strings that other
 * code asks for. Each maker fills in a theme's colour tokens and then passes it through
 * withStyles, which copies some of those tokens into text styles and shadows, so the tokens must
 * be set first. forPalette keeps one finished copy of each palette and hands out const references
 * to it. The free functions below hold no state and mostly choose between a light and a dark value
 * by the theme's isDark flag.
 */
#include "theme/ostrel_theme.h"

#include "theme/theme_scope.h"

namespace ostrel {
namespace {

QColor argb(QRgb value)
{
    // fromRgba keeps the top byte as alpha, which the QColor(QRgb) constructor would drop.
    // 0x14F8F8F8 therefore stays a faint tint with alpha 20 of 255 instead of turning opaque.
    return QColor::fromRgba(value);
}

// Takes the theme by value and returns the completed copy. The styles hold copies of the colours,
// so changing t.text afterwards would leave messageBody with the old ink.
OstrelTheme withStyles(OstrelTheme t)
{
    // With a line height of 1.46, a 15 pixel font gets lines of 21.9 pixels.
    t.messageBody = {t.text, 15, QFont::Normal, 1.46};
    t.channelTitle = {t.text, 18, QFont::Black, std::nullopt};
    t.timestamp = {t.textMuted, 12, QFont::Normal, 1.2};
    t.senderName = {t.text, 15, QFont::Black, 1.2};
    t.sidebarItemUnread = {t.sidebarTextUnread, 15, QFont::Black, 1.2};
    // White is fixed here because all three palettes fill the selection with a strong blue.
    t.sidebarItemSelected = {QColor(Qt::white), 15, QFont::Normal, 1.2};
    t.sectionHeader = {t.sidebarSectionHeader, 13, QFont::Bold, 1.2};

    const QColor ink = t.isDark ? QColor(Qt::black) : argb(0xFF1A0A1B);
    const auto at = [&ink](qreal opacity) {
        QColor c = ink;
        c.setAlphaF(opacity);
        return c;
    };
    // The two layers are a wide one and a tighter one nearer the edge. Dark palettes need far
    // higher opacities, 0.44 against 0.09, for a shadow to show on an already dark surface.
    t.shadowResting = {{at(t.isDark ? 0.44 : 0.09), {0, 2}, 10}, {at(t.isDark ? 0.28 : 0.05), {0, 1}, 3}};
    t.shadowPopover = {{at(t.isDark ? 0.56 : 0.18), {0, 10}, 24}, {at(t.isDark ? 0.4 : 0.1), {0, 3}, 8}};
    return t;
}

OstrelTheme makeDark()
{
    OstrelTheme t;
    t.name = QStringLiteral("dark");
    t.isDark = true;
    t.brand = argb(0xFF4A154B);
    t.sidebarBackground = argb(0xFF121417);
    t.sidebarHover = argb(0x14F8F8F8);
    t.selection = argb(0xFF1264A3);
    t.sidebarText = argb(0xFFB9BABD);
    t.sidebarTextUnread = argb(0xFFF8F8F8);
    t.sidebarSectionHeader = argb(0xFF9A9B9E);
    t.sidebarDivider = argb(0xFF2C2D30);
    t.accent = argb(0xFF2BA5CE);
    t.presenceAway = argb(0xFF8D8F94);
    t.surface = argb(0xFF1A1D21);
    t.dialogSurface = argb(0xFF222529);
    t.composerSurface = argb(0xFF222529);
    t.popoverSurface = argb(0xFF2C2E33);
    t.mutedSurface = argb(0xFF383B40);
    t.text = argb(0xFFF8F8F8);
    t.textMuted = argb(0xFFB9BABD);
    t.border = argb(0xFF2C2D30);
    t.borderSubtle = argb(0xFF26282C);
    t.hover = argb(0xFF22252A);
    t.inputBorder = argb(0xFF3B3D42);
    t.unreadDivider = argb(0xFFDE678A);
    return withStyles(t);
}

// The two light palettes share their content colours and differ in the sidebar and brand.
OstrelTheme lightBase()
{
    OstrelTheme t;
    // The flag describes the content area only. aubergineDark keeps it false despite its dark
    // sidebar, and so gets the light code boxes, reaction chips and shadows.
    t.isDark = false;
    t.selection = argb(0xFF1264A3);
    t.accent = argb(0xFF1264A3);
    t.surface = argb(0xFFFFFFFF);
    t.dialogSurface = argb(0xFFF8F8F8);
    t.composerSurface = argb(0xFFF8F8F8);
    t.popoverSurface = argb(0xFFF1F1F1);
    t.mutedSurface = argb(0xFFE4E4E4);
    t.text = argb(0xFF1D1C1D);
    t.textMuted = argb(0xFF616061);
    t.border = argb(0xFFDDDDDD);
    t.borderSubtle = argb(0xFFE8E8E8);
    t.hover = argb(0xFFF8F8F8);
    t.inputBorder = argb(0xFF8D8D8E);
    t.unreadDivider = argb(0xFFE01E5A);
    return t;
}

OstrelTheme makeAubergineLight()
{
    OstrelTheme t = lightBase();
    t.name = QStringLiteral("aubergineLight");
    t.brand = argb(0xFF611F69);
    t.sidebarBackground = argb(0xFFF1E3F7);
    t.sidebarHover = argb(0x0F454447);
    // Alpha 0xB3 is about 70 percent, so the ink blends with whatever row colour lies beneath it.
    t.sidebarText = argb(0xB31D1C1D);
    t.sidebarTextUnread = argb(0xFF1D1C1D);
    t.sidebarSectionHeader = argb(0xFF454447);
    t.sidebarDivider = argb(0xFF531A5B);
    t.presenceAway = argb(0xFF7C7A7F);
    return withStyles(t);
}

OstrelTheme makeAubergineDark()
{
    OstrelTheme t = lightBase();
    t.name = QStringLiteral("aubergineDark");
    t.brand = argb(0xFF4A154B);
    t.sidebarBackground = argb(0xFF3F0E40);
    // Opaque, unlike the hover tint of the other two palettes, so it has to be painted before the
    // row's text.
    t.sidebarHover = argb(0xFF350D36);
    t.selection = argb(0xFF1164A3);
    t.sidebarText = argb(0xFFBCABBC);
    t.sidebarTextUnread = argb(0xFFFFFFFF);
    t.sidebarSectionHeader = argb(0xFFBCABBC);
    t.sidebarDivider = argb(0xFF4D2B52);
    t.presenceAway = argb(0xFF868686);
    return withStyles(t);
}

} // namespace

// The font carries neither the colour nor lineHeight; a view has to apply both itself. Families
// are tried in order, so the emoji font supplies only glyphs that Lato lacks.
QFont OstrelTextStyle::font() const
{
    QFont f;
    f.setFamilies({QStringLiteral("Lato"), QStringLiteral("Noto Color Emoji")});
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

const OstrelTheme& OstrelTheme::forPalette(OstrelPalette palette)
{
    // The first call builds all three, whichever is asked for. As function statics they live until
    // the program ends, so callers may keep the returned reference.
    static const OstrelTheme dark = makeDark();
    static const OstrelTheme aubergineLight = makeAubergineLight();
    static const OstrelTheme aubergineDark = makeAubergineDark();
    switch (palette) {
    case OstrelPalette::dark:
        return dark;
    case OstrelPalette::aubergineLight:
        return aubergineLight;
    case OstrelPalette::aubergineDark:
        // Leaving the switch instead of returning here gives every path a return value, even for a
        // value outside the enumerators.
        break;
    }
    return aubergineDark;
}

// The widget is ignored: every view gets the same application-wide theme.
const OstrelTheme& OstrelTheme::of(const QWidget*)
{
    return ThemeScope::instance().theme();
}

QPalette toolkitPalette(const OstrelTheme& theme)
{
    QPalette p;
    const QColor text = theme.text;
    const QColor window = theme.surface;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::Base, window);
    p.setColor(QPalette::AlternateBase, theme.dialogSurface);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Button, theme.dialogSurface);
    p.setColor(QPalette::ToolTipBase, theme.popoverSurface);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, theme.textMuted);
    p.setColor(QPalette::Highlight, theme.brand);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, theme.accent);
    p.setColor(QPalette::Mid, theme.border);
    p.setColor(QPalette::Light, theme.isDark ? theme.mutedSurface : QColor(Qt::white));
    p.setColor(QPalette::Dark, theme.border);
    p.setColor(QPalette::Shadow, theme.isDark ? QColor(Qt::black) : QColor::fromRgba(0xFF1A0A1B));
    // setColor without a group writes the active, inactive and disabled groups alike, so these
    // overrides must follow the general text colours or be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, theme.textMuted);
    p.setColor(QPalette::Disabled, QPalette::WindowText, theme.textMuted);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, theme.textMuted);
    return p;
}

// Alpha is written as an integer from 0 to 255: 0x14F8F8F8 becomes rgba(248, 248, 248, 20).
QString cssColor(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// The given opacity replaces the colour's own alpha; the two are not multiplied.
QString cssColorAt(const QColor& color, double opacity)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(opacity);
}

QColor inlineCodeInk(const OstrelTheme& theme)
{
    return QColor::fromRgba(theme.isDark ? kInlineCodeTextDark : kInlineCodeText);
}

QColor inlineCodeFill(const OstrelTheme& theme)
{
    return QColor::fromRgba(theme.isDark ? kInlineCodeFillDark : kInlineCodeFill);
}

QColor codeBlockFill(const OstrelTheme& theme)
{
    return QColor::fromRgba(theme.isDark ? kCodeFillDark : kCodeFill);
}

QColor codeBlockBorder(const OstrelTheme& theme)
{
    return QColor::fromRgba(theme.isDark ? kCodeBorderDark : kCodeBorder);
}

QColor codeTokenInk(const OstrelTheme& theme, CodeTokenKind kind)
{
    if (!theme.isDark)
        return QColor::fromRgba(codeTokenStyle(kind).color);
    switch (kind) {
    case CodeTokenKind::comment:
        return QColor::fromRgba(0xFF9198A1);
    case CodeTokenKind::string:
        return QColor::fromRgba(0xFF7CC98A);
    case CodeTokenKind::number:
        return QColor::fromRgba(0xFF79B8FF);
    // Keywords share the final return, which also serves any kind not listed above.
    case CodeTokenKind::keyword:
        break;
    }
    return QColor::fromRgba(0xFFC49BFF);
}

QColor brandInk(const OstrelTheme& theme)
{
    return theme.isDark ? theme.accent : theme.brand;
}

QColor reactionFill(const OstrelTheme& theme, bool reacted)
{
    if (!theme.isDark)
        return QColor::fromRgba(reacted ? kReactedFill : kReactionFill);
    if (!reacted)
        return theme.mutedSurface;
    QColor tint = theme.accent;
    tint.setAlpha(40);
    // Blends the tint into the surface channel by channel. Alpha 40 gives a = 0.157, so with the
    // dark palette red goes from 26 towards 43 and ends near 29, and the chip comes out at about
    // rgb(29, 50, 60).
    const qreal a = tint.alphaF();
    const QColor& s = theme.surface;
    // Opaque: the chip is painted over rows whose background may be the hover colour.
    return QColor::fromRgbF(s.redF() + (tint.redF() - s.redF()) * a,
                            s.greenF() + (tint.greenF() - s.greenF()) * a,
                            s.blueF() + (tint.blueF() - s.blueF()) * a);
}

QColor fixedColor(QRgb rgba)
{
    return QColor::fromRgba(rgba);
}

// The alpha argument overrides the one packed in rgba: 0x26000000 with 128 gives black at 128, not
// at 38.
QColor fixedColor(QRgb rgba, int alpha)
{
    QColor c = QColor::fromRgba(rgba);
    c.setAlpha(alpha);
    return c;
}

} // namespace ostrel
