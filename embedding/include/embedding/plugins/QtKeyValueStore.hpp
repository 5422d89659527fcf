/*
 * Declares the KeyValueStore that names the preferences file; filePath returns the path held in
 * m_filePath, set by either constructor, and registerWith takes the registrar for kKey.
 */
#pragma once

#include "embedding/PluginRegistry.hpp"
#include "embedding/plugins/KeyValueStore.hpp"

namespace embedding {

/// `$XDG_CONFIG_HOME/Sablefin/preferences.json` (below ~/.config without it), or a given file.
class QtKeyValueStore final : public KeyValueStore {
public:
    static constexpr const char* kKey = "SharedPreferencesPlugin";

    QtKeyValueStore();
    // The given path is kept as is.
    explicit QtKeyValueStore(QString filePath) : m_filePath(std::move(filePath)) {}

    QString filePath() const override { return m_filePath; }

    static QString defaultFilePath();

    static std::shared_ptr<QtKeyValueStore> registerWith(PluginRegistrar& registrar);

private:
    QString m_filePath;
};

}  // namespace embedding
