/*
 * Keeps one registrar per plugin key, created on first request and found by a linear search
 * afterwards.
 */
#include "embedding/PluginRegistry.hpp"

#include <algorithm>

namespace embedding {

PluginRegistrar& PluginRegistry::registrarForPlugin(const std::string& key) {
    const auto it = std::find_if(m_registrars.begin(), m_registrars.end(),
                                 [&](const auto& registrar) { return registrar->key() == key; });
    if (it != m_registrars.end()) {
        return **it;
    }
    // Held by unique_ptr, so references returned earlier stay valid when the vector grows.
    m_registrars.push_back(std::unique_ptr<PluginRegistrar>(new PluginRegistrar(*this, key)));
    return *m_registrars.back();
}

bool PluginRegistry::hasPlugin(const std::string& key) const {
    return std::any_of(m_registrars.begin(), m_registrars.end(),
                       [&](const auto& registrar) { return registrar->key() == key; });
}

std::vector<std::string> PluginRegistry::keys() const {
    // Keys come back in the order their registrars were first created.
    std::vector<std::string> keys;
    keys.reserve(m_registrars.size());
    for (const auto& registrar : m_registrars) {
        keys.push_back(registrar->key());
    }
    return keys;
}

}  // namespace embedding
