/*
 * Walks kPluginKeys in order, takes a registrar for each key and registers the Qt plugin whose
 * kKey matches that key. Keys that match no plugin still get a registrar but register nothing.
 */
#include "Plugins.hpp"

#include "embedding/plugins/QtDropTarget.hpp"
#include "embedding/plugins/QtFilePicker.hpp"
#include "embedding/plugins/QtKeyValueStore.hpp"
#include "embedding/plugins/QtPackageInfo.hpp"
#include "embedding/plugins/QtScreenInfo.hpp"
#include "embedding/plugins/QtUrlOpener.hpp"
#include "embedding/plugins/QtWindowManager.hpp"

#include <memory>
#include <string_view>

namespace host {

void registerPlugins(embedding::PluginRegistry& registry, QWidget* window) {
    using namespace embedding;
    // Filled only by the screen-info plugin and passed on to the window manager; if the window
    // manager's key came first in kPluginKeys, it would get a null pointer.
    std::shared_ptr<ScreenInfo> screens;
    for (const char* key : kPluginKeys) {
        // The registrar is requested before the match, so keys without a Qt plugin get one too.
        PluginRegistrar& registrar = registry.registrarForPlugin(key);
        const std::string_view name(key);
        if (name == QtDropTarget::kKey) {
            QtDropTarget::registerWith(registrar);
        } else if (name == QtFilePicker::kKey) {
            QtFilePicker::registerWith(registrar);
        } else if (name == QtPackageInfo::kKey) {
            QtPackageInfo::registerWith(registrar);
        } else if (name == QtScreenInfo::kKey) {
            screens = QtScreenInfo::registerWith(registrar);
        } else if (name == QtKeyValueStore::kKey) {
            QtKeyValueStore::registerWith(registrar);
        } else if (name == QtUrlOpener::kKey) {
            QtUrlOpener::registerWith(registrar);
        } else if (name == QtWindowManager::kKey) {
            // The window manager gets the window to shape and the screens found earlier.
            QtWindowManager::registerWith(registrar, window, screens);
        }
    }
}

}  // namespace host
