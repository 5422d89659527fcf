/*
 * Keeps a preference file at Sablefin/preferences.json inside a temporary folder that lives as
 * long as the object. Tests write it with plant or plantRaw and read it back with stored. install
 * replaces the container's preferenceStoreProvider with one that opens a PreferenceStore on the
 * same path.
 */
#include "support/TemporaryPreferenceStore.hpp"

#include <QDir>
#include <QFile>

namespace app::testing {

TemporaryPreferenceStore::TemporaryPreferenceStore() {
    if (!m_dir.isValid()) {
        qFatal("cannot create a temporary folder");
    }
}

QString TemporaryPreferenceStore::filePath() const {
    return m_dir.filePath(QStringLiteral("Sablefin/preferences.json"));
}

void TemporaryPreferenceStore::plant(const nlohmann::ordered_json& values) const {
    plantRaw(QByteArray::fromStdString(values.dump()));
}

void TemporaryPreferenceStore::plantRaw(const QByteArray& bytes) const {
    QDir().mkpath(m_dir.filePath(QStringLiteral("Sablefin")));
    QFile file(filePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        qFatal("cannot plant the preference file");
    }
}

nlohmann::ordered_json TemporaryPreferenceStore::stored() const {
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened, such as one never written, reads as an empty object;
        // contents that do not parse make parse throw.
        return nlohmann::ordered_json::object();
    }
    return nlohmann::ordered_json::parse(file.readAll().toStdString());
}

void TemporaryPreferenceStore::install(ProviderContainer& container) const {
    const QString path = filePath();
    // The lambda holds its own copy of the path for every store the container creates.
    container.overrideProvider(preferenceStoreProvider,
                               [path](ProviderContainer&) { return std::make_unique<PreferenceStore>(path); });
}

}  // namespace app::testing
