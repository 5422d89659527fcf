#pragma once

#include "core/state/Provider.hpp"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace app {

/// A read or write of the preference store that did not happen (file unreadable, folder
/// unwritable, a value of another kind under the key).
class PreferenceStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Typed key-value store (texts, lists of texts, booleans) kept in one JSON file. The file
/// is read and written on a worker thread; reads complete later on the event loop. Writes
/// keep their order and a burst of them is written once, the last value of each key
/// winning; a write's task completes when the file holding it is in place. Each write
/// re-reads the file under a lock and changes only the keys this store was given, so two
/// stores (or two processes) on one file keep each other's keys. A key that is absent
/// reads as nullopt. Main thread only.
///
/// A file that is not a JSON object reads as empty; before it is replaced, a copy is kept
/// beside it as `<file>.unreadable`. Elements of a stored list that are not texts are
/// skipped when read and kept when the list is written again.
class PreferenceStore {
public:
    /// A store kept in `filePath` (its folder is made on the first write).
    explicit PreferenceStore(QString filePath);
    /// Writes what is still waiting before it returns.
    ~PreferenceStore();

    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    /// `$XDG_CONFIG_HOME/Sablefin/preferences.json`, or below ~/.config without it.
    static QString defaultFilePath();
    /// Where the copy of a file that could not be understood is kept.
    static QString unreadableCopyPath(const QString& filePath);

    const QString& filePath() const { return m_filePath; }

    QCoro::Task<std::optional<QString>> getString(QString key);
    QCoro::Task<std::optional<QStringList>> getStringList(QString key);
    QCoro::Task<std::optional<bool>> getBool(QString key);

    QCoro::Task<void> setString(QString key, QString value);
    QCoro::Task<void> setStringList(QString key, QStringList value);
    QCoro::Task<void> setBool(QString key, bool value);
    QCoro::Task<void> remove(QString key);

    /// Changes of keys (nullopt: removed) written to the file together, in the order first
    /// asked for; a key appears once, with its last value.
    using Changes = std::vector<std::pair<std::string, std::optional<nlohmann::ordered_json>>>;
    struct Batch;

private:
    QCoro::Task<std::optional<nlohmann::ordered_json>> lookUp(QString key);
    QCoro::Task<void> store(QString key, std::optional<nlohmann::ordered_json> value);
    QCoro::Task<void> writeBatches();

    QString m_filePath;
    // The file as last read or written by this store.
    std::optional<nlohmann::ordered_json> m_confirmed;
    // Changes being written now, and those waiting for the next write.
    std::shared_ptr<Batch> m_writing;
    std::shared_ptr<Batch> m_waiting;
    QFuture<void> m_writeInFlight;
    std::shared_ptr<struct WriteOutcome> m_writeOutcome;
    bool m_writerRunning = false;
    // Reads and writes resume through this object, so none resumes after the store is gone.
    QObject m_context;
};

/// The application's preference store, in the default file.
extern const Provider<PreferenceStore> preferenceStoreProvider;

}  // namespace app
