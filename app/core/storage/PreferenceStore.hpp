#pragma once

#include "core/state/Provider.hpp"

#include <QObject>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

namespace app {

/// A read or write of the preference store that did not happen (file unreadable, folder
/// unwritable, a value of another kind under the key).
class PreferenceStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Typed key-value store (texts, lists of texts, booleans) kept in one JSON file, replaced
/// atomically on every write. Reads complete later on the event loop, as a background
/// read would; a key that is absent reads as nullopt. Main thread only.
class PreferenceStore {
public:
    /// A store kept in `filePath` (its folder is made on the first write).
    explicit PreferenceStore(QString filePath);

    /// `$XDG_CONFIG_HOME/Sablefin/preferences.json`, or below ~/.config without it.
    static QString defaultFilePath();

    const QString& filePath() const { return m_filePath; }

    QCoro::Task<std::optional<QString>> getString(QString key);
    QCoro::Task<std::optional<QStringList>> getStringList(QString key);
    QCoro::Task<std::optional<bool>> getBool(QString key);

    QCoro::Task<void> setString(QString key, QString value);
    QCoro::Task<void> setStringList(QString key, QStringList value);
    QCoro::Task<void> setBool(QString key, bool value);
    QCoro::Task<void> remove(QString key);

private:
    // The file's object, read once; a failed read is tried again at the next use.
    const nlohmann::ordered_json& values();
    std::optional<nlohmann::ordered_json> lookUp(const QString& key);
    // Writes the file with the key set (or removed for nullopt); memory follows only a
    // successful write.
    void store(const QString& key, std::optional<nlohmann::ordered_json> value);
    void writeFile(const nlohmann::ordered_json& values) const;

    QString m_filePath;
    std::optional<nlohmann::ordered_json> m_values;
    // Reads resume through this object, so none resumes after the store is gone.
    QObject m_context;
};

/// The application's preference store, in the default file.
extern const Provider<PreferenceStore> preferenceStoreProvider;

}  // namespace app
