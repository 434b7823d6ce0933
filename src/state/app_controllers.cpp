/*
 * Each controller sits behind a function-local static pointer, so the first call builds it and
 * later calls return the same object. Nothing here deletes them, so no controller destructor runs
 * during static teardown at exit.
 */
#include "app_controllers.h"

#include "device_color_mode.h"
#include "device_sidebar_width.h"
#include "device_storage.h"
#include "device_workspace_theme.h"
#include "emoji_tone_setting.h"
#include "sidebar_width_controller.h"
#include "theme_controller.h"

namespace ostrel {

ThemeController& appTheme()
{
    static ThemeController* controller = new ThemeController(defaultModeFromEnv());
    return *controller;
}

WorkspaceThemeController& appWorkspaceTheme()
{
    // Calling appTheme() here builds the theme controller first if nobody has asked for it yet,
    // whichever accessor runs first.
    static WorkspaceThemeController* controller = new WorkspaceThemeController(&appTheme());
    return *controller;
}

SidebarWidthController& appSidebarWidth()
{
    static SidebarWidthController* controller = new SidebarWidthController();
    return *controller;
}

void installDeviceStores()
{
    const QString dir = deviceStorageDir();
    // The store goes in before load(), which would otherwise have no file store to read from.
    appTheme().setStore(std::make_shared<FileColorModeStore>(dir));
    appTheme().load();
    appWorkspaceTheme().setStore(std::make_shared<FileWorkspaceThemeStore>(dir));
    appSidebarWidth().setStore(std::make_shared<FileSidebarWidthStore>(dir));
    appSidebarWidth().load();
    appEmojiTone().setStoragePath(dir + QStringLiteral("/emoji_tone.json"));
}

} // namespace ostrel
