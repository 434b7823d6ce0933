/*
 * Keeps one pointer to the palette in use and swaps it when the controller reports a different
 * one. After construction only onControllerChanged() swaps it; followTheme() and
 * setThemedStyleSheet() hang their callbacks on the changed() signal it emits.
 */
#include "theme/theme_scope.h"

#include "app_controllers.h"
#include "theme/ostrel_theme.h"
#include "theme_controller.h"

#include <QApplication>
#include <QWidget>

namespace ostrel {

ThemeScope& ThemeScope::instance()
{
    // Created on first use and never deleted, so connections to it stay valid until the process
    // ends.
    static ThemeScope* scope = new ThemeScope(&appWorkspaceTheme());
    return *scope;
}

ThemeScope::ThemeScope(WorkspaceThemeController* controller, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_theme(&OstrelTheme::forPalette(controller->theme()))
{
    connect(m_controller, &WorkspaceThemeController::changed, this, &ThemeScope::onControllerChanged);
}

void ThemeScope::apply()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setPalette(toolkitPalette(*m_theme));
}

void ThemeScope::onControllerChanged()
{
    const OstrelTheme& next = OstrelTheme::forPalette(m_controller->theme());
    // Views depend on the palette as a whole, so only a different palette is a change.
    if (next.name == m_theme->name)
        return;
    // The order matters: aboutToChange() listeners still read the old palette from theme(), while
    // changed() listeners find both theme() and the toolkit palette already new.
    emit aboutToChange();
    m_theme = &next;
    apply();
    emit changed();
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->update();
    }
}

void followTheme(QObject* owner, std::function<void(const OstrelTheme&)> apply)
{
    ThemeScope& scope = ThemeScope::instance();
    apply(scope.theme());
    // With owner as the context, Qt drops the connection when owner is destroyed, which also keeps
    // the raw widget pointer in setThemedStyleSheet() valid.
    QObject::connect(&scope, &ThemeScope::changed, owner,
                     [apply = std::move(apply)] { apply(ThemeScope::instance().theme()); });
}

void setThemedStyleSheet(QWidget* widget, std::function<QString(const OstrelTheme&)> sheet)
{
    followTheme(widget, [widget, sheet = std::move(sheet)](const OstrelTheme& theme) {
        widget->setStyleSheet(sheet(theme));
    });
}

std::chrono::milliseconds ostrelMotion()
{
    // Linux has no platform flag for it, so the member asks through the environment.
    if (qEnvironmentVariable("OSTREL_REDUCE_MOTION") == QLatin1String("1"))
        return std::chrono::milliseconds{0};
    return std::chrono::milliseconds{140};
}

} // namespace ostrel
