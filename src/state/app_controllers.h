#pragma once
// The three process-wide settings controllers. Each is created on first use and lives until the
// process ends.

namespace ostrel {

class ThemeController;
class WorkspaceThemeController;
class SidebarWidthController;

// Starts from the colour mode OSTREL_THEME names.
ThemeController& appTheme();
// Listens to appTheme().
WorkspaceThemeController& appWorkspaceTheme();
SidebarWidthController& appSidebarWidth();

// Gives the three controllers their file stores over the device directory and loads the colour
// mode, the sidebar width and the emoji skin tone (appEmojiTone()). Start-up runs this before the first
// frame.
void installDeviceStores();

} // namespace ostrel
