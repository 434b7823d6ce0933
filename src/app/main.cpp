// OSTREL: start-up wiring only.

#include "accessibility/accessibility.h"
#include "app_controllers.h"
#include "login/login_screen.h"
#include "shell/first_frame_probe.h"
#include "shell/kavro_app.h"
#include "theme/fonts.h"
#include "theme/ostrel_style.h"
#include "theme/theme_scope.h"
#include "update_check.h"

#include <QApplication>

using namespace ostrel;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OSTREL"));
    QApplication::setApplicationDisplayName(QStringLiteral("OSTREL"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    ostrel::UpdateCheckSettings updates;
    updates.manifestUrl = QUrl(QStringLiteral(OSTREL_UPDATE_MANIFEST_URL));
    updates.runningVersion = QStringLiteral(OSTREL_VERSION);
    ostrel::setUpdateCheckSettings(updates);

    // Colour mode and sidebar width are known before the first frame.
    ostrel::installDeviceStores();
    ostrel::installAppFonts();
    ostrel::installAppStyle();
    ostrel::ThemeScope::instance().apply();
    ostrel::installAccessibility();

    ostrel::KavroApp root(QStringLiteral(KAVRO_BASE_URL));
    root.resize(1280, 800);
    if (ostrel::firstFrameProbeRequested())
        ostrel::installFirstFrameProbe(root.loginScreen());
    root.show();
    return QApplication::exec();
}
