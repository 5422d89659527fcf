/*
 * Publishes the key-value store plugin and places its file under the user's configuration
 * directory.
 */
#include "embedding/plugins/QtKeyValueStore.hpp"

#include <QDir>

namespace embedding {

QtKeyValueStore::QtKeyValueStore() : m_filePath(defaultFilePath()) {}

QString QtKeyValueStore::defaultFilePath() {
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Relative values are to be ignored, as the base-directory rules say.
    if (configHome.isEmpty() || QDir::isRelativePath(configHome)) {
        // For example, XDG_CONFIG_HOME set to cfg is ignored, and with a home of /home/u the file
        // becomes /home/u/.config/Sablefin/preferences.json.
        configHome = QDir::homePath() + QStringLiteral("/.config");
    }
    return configHome + QStringLiteral("/Sablefin/preferences.json");
}

std::shared_ptr<QtKeyValueStore> QtKeyValueStore::registerWith(PluginRegistrar& registrar) {
    auto plugin = std::make_shared<QtKeyValueStore>();
    registrar.publish<KeyValueStore>(plugin);
    return plugin;
}

}  // namespace embedding
