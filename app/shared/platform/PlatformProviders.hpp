#pragma once

#include "core/state/ProviderContainer.hpp"

#include <embedding/PluginRegistry.hpp>
#include <embedding/plugins/DropTarget.hpp>
#include <embedding/plugins/FilePicker.hpp>
#include <embedding/plugins/KeyValueStore.hpp>
#include <embedding/plugins/PackageInfo.hpp>
#include <embedding/plugins/ScreenInfo.hpp>
#include <embedding/plugins/UrlOpener.hpp>
#include <embedding/plugins/WindowManager.hpp>

#include <memory>
#include <utility>

namespace app {

/// The registry of the view `App` runs in. The entry sets it; without it every platform
/// provider below fails with a clear error instead of reaching a real dialog.
struct PluginRegistryRef {
    embedding::PluginRegistry* registry = nullptr;
};
extern const Provider<PluginRegistryRef> pluginRegistryProvider;

/// A platform plugin as the container provides it: shared with the registry.
template <typename Interface>
class PlatformPlugin {
public:
    explicit PlatformPlugin(std::shared_ptr<Interface> plugin) : m_plugin(std::move(plugin)) {}

    Interface& operator*() const { return *m_plugin; }
    Interface* operator->() const { return m_plugin.get(); }
    const std::shared_ptr<Interface>& shared() const { return m_plugin; }

private:
    std::shared_ptr<Interface> m_plugin;
};

/// Each platform interface `App` uses, looked up in the registry on first use:
///
///     QStringList paths = co_await container.get(filePickerProvider)->pickImages(this);
///     const bool canOpen = co_await container.get(urlOpenerProvider)->canLaunch(url);
///
/// A test replaces one before first use:
///
///     overridePlugin(container, filePickerProvider, std::make_shared<testing::FakeFilePicker>());
extern const Provider<PlatformPlugin<embedding::WindowManager>> windowManagerProvider;
extern const Provider<PlatformPlugin<embedding::ScreenInfo>> screenInfoProvider;
extern const Provider<PlatformPlugin<embedding::DropTarget>> dropTargetProvider;
extern const Provider<PlatformPlugin<embedding::FilePicker>> filePickerProvider;
extern const Provider<PlatformPlugin<embedding::UrlOpener>> urlOpenerProvider;
extern const Provider<PlatformPlugin<embedding::PackageInfo>> packageInfoProvider;
extern const Provider<PlatformPlugin<embedding::KeyValueStore>> keyValueStoreProvider;

/// Makes `provider` give `plugin` in `container` (before its first use).
template <typename Interface, typename Implementation>
void overridePlugin(ProviderContainer& container, const Provider<PlatformPlugin<Interface>>& provider,
                    std::shared_ptr<Implementation> plugin) {
    std::shared_ptr<Interface> asInterface = std::move(plugin);
    container.overrideProvider(provider, [asInterface](ProviderContainer&) {
        return std::make_unique<PlatformPlugin<Interface>>(asInterface);
    });
}

/// Makes `container` look plugins up in `registry`, and keep its preferences in the file
/// the registry's key-value store names.
void usePluginRegistry(ProviderContainer& container, embedding::PluginRegistry& registry);

}  // namespace app
