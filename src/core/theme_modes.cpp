/*
 * Turns theme choices into names and back, and picks the palette to paint. Reading a name back
 * compares it with the name each enum value gives, so the two directions cannot drift apart. The
 * starting mode follows looser rules with a fallback, whereas the lookups that return an optional
 * give nullopt for an unknown name.
 */
#include "theme_modes.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace ostrel {

QString ostrelModeName(OstrelMode mode)
{
    switch (mode) {
    case OstrelMode::aubergineDark:
        return QStringLiteral("aubergineDark");
    case OstrelMode::aubergineLight:
        return QStringLiteral("aubergineLight");
    case OstrelMode::dark:
        return QStringLiteral("dark");
    }
    return {};
}

std::optional<OstrelMode> ostrelModeFromName(const QString& name)
{
    // A new mode must join this list as well as ostrelModeName, or its name would not be read
    // back.
    for (const OstrelMode m : {OstrelMode::aubergineDark, OstrelMode::aubergineLight, OstrelMode::dark}) {
        if (ostrelModeName(m) == name)
            return m;
    }
    return std::nullopt;
}

QString workspaceThemeName(OstrelWorkspaceTheme theme)
{
    return theme == OstrelWorkspaceTheme::aubergineLight ? QStringLiteral("aubergineLight")
                                                         : QStringLiteral("aubergine");
}

std::optional<OstrelWorkspaceTheme> workspaceThemeFromName(const QString& name)
{
    for (const OstrelWorkspaceTheme t :
         {OstrelWorkspaceTheme::aubergine, OstrelWorkspaceTheme::aubergineLight}) {
        if (workspaceThemeName(t) == name)
            return t;
    }
    return std::nullopt;
}

QString paletteName(OstrelPalette palette)
{
    switch (palette) {
    case OstrelPalette::dark:
        return QStringLiteral("dark");
    case OstrelPalette::aubergineLight:
        return QStringLiteral("aubergineLight");
    case OstrelPalette::aubergineDark:
        return QStringLiteral("aubergineDark");
    }
    return {};
}

OstrelColorMode colorModeOf(OstrelMode mode)
{
    // aubergineDark counts as light despite its name, so in that mode the workspace theme picks
    // the palette.
    return mode == OstrelMode::dark ? OstrelColorMode::dark : OstrelColorMode::light;
}

OstrelPalette paletteFor(OstrelMode mode, OstrelWorkspaceTheme theme)
{
    if (colorModeOf(mode) == OstrelColorMode::dark)
        return OstrelPalette::dark;
    return theme == OstrelWorkspaceTheme::aubergineLight ? OstrelPalette::aubergineLight
                                                         : OstrelPalette::aubergineDark;
}

OstrelMode defaultModeFromName(const QString& value)
{
    if (value == QLatin1String("dark"))
        return OstrelMode::dark;
    // "light" is an alias accepted here alone; ostrelModeFromName rejects it.
    if (value == QLatin1String("light") || value == QLatin1String("aubergineLight"))
        return OstrelMode::aubergineLight;
    return OstrelMode::aubergineDark;
}

OstrelMode defaultModeFromEnv()
{
    return defaultModeFromName(qEnvironmentVariable("OSTREL_THEME"));
}

QString ThemeKey::storageKey() const
{
    // JSON quoting and escaping keep the two ids apart even if one holds a comma or a quote.
    return QString::fromUtf8(QJsonDocument(QJsonArray{userId, tenantId}).toJson(QJsonDocument::Compact));
}

QString ThemeKey::toString() const
{
    // Both ids go in through one arg call, so a "%2" inside userId stays as text.
    return QStringLiteral("ThemeKey(%1, %2)").arg(userId, tenantId);
}

} // namespace ostrel
