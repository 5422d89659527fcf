/*
 * Defines the container providers for platform plugins. Each plugin provider uses the same
 * factory, fromRegistry, which reads the registry pointer from pluginRegistryProvider and asks
 * that registry for the interface under a fixed name. The pointer is null by default, so any
 * plugin lookup throws until usePluginRegistry overrides it. The same call routes the preference
 * store to the key-value store plugin's file.
 */
#include "shared/platform/PlatformProviders.hpp"

#include "core/storage/PreferenceStore.hpp"

#include <stdexcept>

namespace app {

namespace {

template <typename Interface>
typename Provider<PlatformPlugin<Interface>>::Factory fromRegistry(const char* interfaceName) {
    // interfaceName is captured as a pointer; each caller below passes a string literal, which
    // lives for the whole program.
    return [interfaceName](ProviderContainer& container) {
        embedding::PluginRegistry* registry = container.get(pluginRegistryProvider).registry;
        if (!registry) {
            // Example message: "no plugin registry to find FilePicker in".
            throw std::logic_error(std::string("no plugin registry to find ") + interfaceName + " in");
        }
        return std::make_unique<PlatformPlugin<Interface>>(registry->require<Interface>(interfaceName));
    };
}

}  // namespace

// The default ref holds a null registry, which makes each plugin provider throw.
const Provider<PluginRegistryRef> pluginRegistryProvider{
    "pluginRegistryProvider", [](ProviderContainer&) { return std::make_unique<PluginRegistryRef>(); }};

const Provider<PlatformPlugin<embedding::WindowManager>> windowManagerProvider{
    "windowManagerProvider", fromRegistry<embedding::WindowManager>("WindowManager")};
const Provider<PlatformPlugin<embedding::ScreenInfo>> screenInfoProvider{
    "screenInfoProvider", fromRegistry<embedding::ScreenInfo>("ScreenInfo")};
const Provider<PlatformPlugin<embedding::DropTarget>> dropTargetProvider{
    "dropTargetProvider", fromRegistry<embedding::DropTarget>("DropTarget")};
const Provider<PlatformPlugin<embedding::FilePicker>> filePickerProvider{
    "filePickerProvider", fromRegistry<embedding::FilePicker>("FilePicker")};
const Provider<PlatformPlugin<embedding::UrlOpener>> urlOpenerProvider{
    "urlOpenerProvider", fromRegistry<embedding::UrlOpener>("UrlOpener")};
const Provider<PlatformPlugin<embedding::PackageInfo>> packageInfoProvider{
    "packageInfoProvider", fromRegistry<embedding::PackageInfo>("PackageInfo")};
const Provider<PlatformPlugin<embedding::KeyValueStore>> keyValueStoreProvider{
    "keyValueStoreProvider", fromRegistry<embedding::KeyValueStore>("KeyValueStore")};

// The registry is captured by reference, so it must outlive every later build from these
// providers.
void usePluginRegistry(ProviderContainer& container, embedding::PluginRegistry& registry) {
    container.overrideProvider(pluginRegistryProvider, [&registry](ProviderContainer&) {
        return std::make_unique<PluginRegistryRef>(PluginRegistryRef{&registry});
    });
    // The preference store's file comes from the key-value store plugin, so building the store
    // also goes through the registry.
    container.overrideProvider(preferenceStoreProvider, [](ProviderContainer& c) {
        return std::make_unique<PreferenceStore>(c.get(keyValueStoreProvider)->filePath());
    });
}

}  // namespace app
