// OSTREL: start-up wiring only.

#include "accessibility/accessibility.h"
#include "app_controllers.h"
#include "command_line.h"
#include "device_storage.h"
#include "keychain_credential_store.h"
#include "login/login_screen.h"
#include "shell/first_frame_probe.h"
#include "shell/kavro_app.h"
#include "shell/remembered_window.h"
#include "single_instance.h"
#include "theme/fonts.h"
#include "theme/ostrel_style.h"
#include "theme/theme_scope.h"
#include "update_check.h"

#include <QApplication>
#include <chrono>
#include <cstdio>

using namespace ostrel;

int main(int argc, char* argv[])
{
    // --help, --version and a refused server address need no window system.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const ostrel::LaunchOptions options =
        ostrel::parseLaunchOptions(args, qEnvironmentVariable("OSTREL_SERVER_URL"),
                                   QStringLiteral(KAVRO_BASE_URL), QStringLiteral(OSTREL_VERSION));
    if (options.action != ostrel::LaunchOptions::Action::run) {
        std::fputs(qPrintable(options.output), options.exitCode == 0 ? stdout : stderr);
        return options.exitCode;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OSTREL"));
    QApplication::setApplicationDisplayName(QStringLiteral("OSTREL"));
    QApplication::setApplicationVersion(QStringLiteral(OSTREL_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("ostrel"));

    // A second start for the same user and server brings the running window forward instead.
    ostrel::SingleInstance instance(ostrel::SingleInstance::nameForCurrentUser(options.baseUrl));
    if (!instance.claim())
        return 0;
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

    // The member's sign-in is kept in the system keyring between runs.
    ostrel::installCredentialStore(std::make_unique<ostrel::KeychainCredentialStore>());

    ostrel::KavroApp root(options.baseUrl);
    QObject::connect(&instance, &ostrel::SingleInstance::raiseRequested, &root,
                     [&root] { ostrel::bringWindowToFront(&root); });
    if (ostrel::firstFrameProbeRequested())
        ostrel::installFirstFrameProbe(root.loginScreen());
    ostrel::showRememberedWindow(&root, ostrel::deviceStorageDir(), QSize(1280, 800));
    const int exitCode = QApplication::exec();
    // The window is closed; the draft typed last still has to reach the server.
    root.finishBeforeExit(std::chrono::seconds(3));
    return exitCode;
}
