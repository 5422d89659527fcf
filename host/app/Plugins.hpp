#pragma once

#include "embedding/PluginRegistry.hpp"

#include <QWidget>

#include <array>

namespace host {

/// The registrar keys in the order the plugins are registered.
inline constexpr std::array<const char*, 14> kPluginKeys{
    "AppLinksPlugin",            // links that open the application: none on this desktop
    "UpdaterPlugin",             // App checks the feed itself; no installer services here
    "DesktopDropPlugin",         // files dragged onto the window
    "FilePickerPlugin",          // file and folder pickers
    "FirebaseAnalyticsPlugin",   // App's own analytics client does the work
    "FirebaseCorePlugin",        // App's own clients need no core
    "FirebaseCrashlyticsPlugin", // App's own crash-report client does the work
    "PackageInfoPlugin",         // version and build number
    "ScreenRetrieverPlugin",     // displays, for centring the window
    "SentryPlugin",              // App's own crash-report client does the work
    "SharedPreferencesPlugin",   // the key-value preference store
    "TrayManagerPlugin",         // nothing calls the tray
    "UrlLauncherPlugin",         // web and mail links
    "WindowManagerPlugin",       // the main window's shape and state
};

/// Registers every platform plugin with `registry` in the order of kPluginKeys; the window
/// manager shapes `window`. Plugins with nothing to do here get their registrar only.
void registerPlugins(embedding::PluginRegistry& registry, QWidget* window);

}  // namespace host
