#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace embedding {

class PluginRegistry;

/// What one plugin's registration is handed: it publishes the plugin under the interface
/// `App` looks it up by.
///
///     void QtFilePicker::registerWith(PluginRegistrar& registrar) {
///         registrar.publish<FilePicker>(std::make_shared<QtFilePicker>());
///     }
class PluginRegistrar {
public:
    const std::string& key() const { return m_key; }

    /// Makes `plugin` the one found by `PluginRegistry::plugin<Interface>()`, replacing an
    /// earlier one of that interface.
    template <typename Interface>
    void publish(std::shared_ptr<Interface> plugin);

private:
    friend class PluginRegistry;
    PluginRegistrar(PluginRegistry& registry, std::string key) : m_registry(registry), m_key(std::move(key)) {}

    PluginRegistry& m_registry;
    std::string m_key;
};

/// The plugins of one view, in the order they were registered. The host asks for a
/// registrar under each plugin's key and registers the plugin with it; `App` then finds
/// each plugin by its interface:
///
///     QtWindowManager::registerWith(registry.registrarForPlugin("WindowManagerPlugin"), window, screens);
///     WindowManager* manager = registry.plugin<WindowManager>();   // null when none is published
///
/// Main thread only.
class PluginRegistry {
public:
    PluginRegistry() = default;
    PluginRegistry(const PluginRegistry&) = delete;
    PluginRegistry& operator=(const PluginRegistry&) = delete;

    /// The registrar for `key`: one per key, kept for the registry's life. A key asked for
    /// again gets the same registrar and keeps its first place in the order.
    PluginRegistrar& registrarForPlugin(const std::string& key);

    bool hasPlugin(const std::string& key) const;

    /// The keys in the order their registrars were first asked for.
    std::vector<std::string> keys() const;

    /// The plugin published under `Interface`, or null.
    template <typename Interface>
    std::shared_ptr<Interface> plugin() const {
        const auto it = m_plugins.find(std::type_index(typeid(Interface)));
        return it == m_plugins.end() ? nullptr : std::static_pointer_cast<Interface>(it->second.plugin);
    }

    /// The plugin published under `Interface`; throws std::logic_error naming the interface
    /// when there is none.
    template <typename Interface>
    std::shared_ptr<Interface> require(const char* interfaceName) const {
        auto found = plugin<Interface>();
        if (!found) {
            throw std::logic_error(std::string("no plugin registered for ") + interfaceName);
        }
        return found;
    }

    /// The key of the registrar that published `Interface` (empty when none did).
    template <typename Interface>
    std::string publisherOf() const {
        const auto it = m_plugins.find(std::type_index(typeid(Interface)));
        return it == m_plugins.end() ? std::string() : it->second.key;
    }

private:
    friend class PluginRegistrar;

    struct Published {
        std::string key;
        std::shared_ptr<void> plugin;
    };

    std::vector<std::unique_ptr<PluginRegistrar>> m_registrars;
    std::unordered_map<std::type_index, Published> m_plugins;
};

template <typename Interface>
void PluginRegistrar::publish(std::shared_ptr<Interface> plugin) {
    if (!plugin) {
        throw std::invalid_argument("a null plugin cannot be published under " + m_key);
    }
    m_registry.m_plugins[std::type_index(typeid(Interface))] = {m_key, std::static_pointer_cast<void>(std::move(plugin))};
}

}  // namespace embedding
