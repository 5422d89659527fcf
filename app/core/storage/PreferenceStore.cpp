/*
 * Keeps preferences in one JSON object file and serves typed reads and writes as coroutines. The
 * file is read once, on a worker thread, at the first lookUp, and its content becomes m_confirmed.
 * Each store call adds its change to the waiting batch and starts writeBatches if no writer is
 * running. That loop merges each batch into the file on a worker thread under a folder lock,
 * adopts the merged content and resumes the batch's waiters. Reads look first at the pending
 * batches, then at the confirmed content.
 */
#include "core/storage/PreferenceStore.hpp"

#include "core/async/Tasks.hpp"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <coroutine>
#include <utility>
#include <vector>

namespace app {

using Json = nlohmann::ordered_json;

// Changes written together. Every store call that added to it awaits it, and finish resumes them
// all with the same outcome. The handles are moved out first, so the list being walked stays
// unchanged while resumed coroutines run.
struct PreferenceStore::Batch {
    Changes changes;
    bool done = false;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiting;

    void finish(std::exception_ptr failure) {
        done = true;
        error = std::move(failure);
        const auto resumed = std::move(waiting);
        waiting.clear();
        for (auto handle : resumed) {
            handle.resume();
        }
    }
};

namespace {

// store keeps each key at most once per batch, so the first match is the only one. The vector
// keeps keys in the order they were first set.
PreferenceStore::Changes::iterator findChange(PreferenceStore::Changes& changes, const std::string& key) {
    return std::find_if(changes.begin(), changes.end(), [&](const auto& change) { return change.first == key; });
}

}  // namespace

// Filled on the worker thread and read by the store only after the write's future has finished.
// The store also keeps it, so its destructor can pass the error on.
struct WriteOutcome {
    Json merged;
    std::exception_ptr error;
};

namespace {

std::string toUtf8(const QString& text) {
    return text.toStdString();
}

[[noreturn]] void fail(const QString& what) {
    throw PreferenceStoreError(what.toStdString());
}

// Example: key 'auto_start_enabled' wanted as 'a boolean' gives 'Preference auto_start_enabled is
// not a boolean'.
QString kindMismatch(const QString& key, const char* wanted) {
    return QStringLiteral("Preference %1 is not %2").arg(key, QLatin1String(wanted));
}

struct FileContent {
    Json values = Json::object();
    // False for a file that is there but holds no JSON object.
    bool understood = true;
    // The raw bytes, kept so that an unreadable file can be copied aside before it is overwritten.
    QByteArray bytes;
};

// Throws when the file is there but cannot be read: nothing may replace it then.
FileContent readFile(const QString& path) {
    FileContent content;
    QFile file(path);
    if (!file.exists()) {
        return content;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    }
    content.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        fail(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    }
    // With exceptions off, bad JSON parses to a discarded value. That, an empty file, or valid
    // JSON that is not an object, such as an array, all leave understood false; a missing file is
    // an understood empty object.
    Json parsed = Json::parse(content.bytes.constData(), content.bytes.constData() + content.bytes.size(), nullptr,
                              false);
    if (parsed.is_object()) {
        content.values = std::move(parsed);
    } else {
        content.understood = false;
    }
    return content;
}

void writeWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // QSaveFile writes beside the target and renames on commit, so the file holds either the old
    // or the whole new content. A short write counts as a failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        fail(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    }
}

// Holds an exclusive lock on the store's folder (the file itself is replaced by a rename,
// so it cannot carry the lock) while it lives.
class FolderLock {
public:
    explicit FolderLock(const QString& folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (m_fd < 0) {
            fail(QStringLiteral("Cannot open folder %1").arg(folder));
        }
        // Waits for the exclusive lock, retrying when a signal interrupts the wait. Any other
        // error closes the descriptor before throwing, since no destructor runs for a constructor
        // that throws.
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(m_fd);
                fail(QStringLiteral("Cannot lock folder %1").arg(folder));
            }
        }
    }
    ~FolderLock() {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd;
};

// Applies `changes` to the file as it is on disk now, under the folder's lock, and answers
// the file's new content. Runs on a worker thread.
Json writeChanges(const QString& path, const PreferenceStore::Changes& changes) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        fail(QStringLiteral("Cannot create folder %1").arg(folder));
    }
    const FolderLock lock(folder);
    // Read again under the lock, so keys that another writer stored since the last read survive.
    // Only keys in changes are touched.
    FileContent current = readFile(path);
    if (!current.understood) {
        const QString copy = PreferenceStore::unreadableCopyPath(path);
        // A file that is not a JSON object is first copied aside, replacing any earlier copy. It
        // is then overwritten with the changes alone.
        writeWhole(copy, current.bytes);
        qWarning().noquote() << "Preference file is not a JSON object; a copy is kept at" << copy;
    }
    Json merged = std::move(current.values);
    for (const auto& [key, value] : changes) {
        if (!value) {
            merged.erase(key);
            continue;
        }
        Json next = *value;
        // Elements of a stored list that no reader understood stay stored.
        if (const auto old = merged.find(key); next.is_array() && old != merged.end() && old->is_array()) {
            // Example: a stored ["a", 3] and a new ["b"] give ["b", 3].
            for (const Json& element : *old) {
                if (!element.is_string()) {
                    next.push_back(element);
                }
            }
        }
        merged[key] = std::move(next);
    }
    // ordered_json keeps keys in insertion order, so untouched keys keep their place; dump(2)
    // indents by two spaces.
    writeWhole(path, QByteArray::fromStdString(merged.dump(2)));
    return merged;
}

auto waitFor(std::shared_ptr<PreferenceStore::Batch> batch) {
    struct Awaiter {
        std::shared_ptr<PreferenceStore::Batch> batch;
        // A finished batch resumes at once. Otherwise finish resumes the handle, and await_resume
        // rethrows the batch's error into the awaiting store call.
        bool await_ready() const noexcept { return batch->done; }
        void await_suspend(std::coroutine_handle<> waiting) { batch->waiting.push_back(waiting); }
        void await_resume() const {
            if (batch->error) {
                std::rethrow_exception(batch->error);
            }
        }
    };
    return Awaiter{std::move(batch)};
}

}  // namespace

const Provider<PreferenceStore> preferenceStoreProvider{
    "preferenceStoreProvider",
    [](ProviderContainer&) { return std::make_unique<PreferenceStore>(PreferenceStore::defaultFilePath()); }};

PreferenceStore::PreferenceStore(QString filePath) : m_filePath(std::move(filePath)) {}

PreferenceStore::~PreferenceStore() {
    // Nothing acknowledged or asked for is lost: the write under way ends, the waiting
    // changes are written here.
    m_writeInFlight.waitForFinished();
    // The batch of the write just awaited is still held if writeBatches had not resumed yet. It is
    // finished here with that write's error, if there was one.
    if (m_writing) {
        std::exchange(m_writing, nullptr)->finish(m_writeOutcome ? m_writeOutcome->error : nullptr);
    }
    if (m_waiting) {
        const std::shared_ptr<Batch> batch = std::exchange(m_waiting, nullptr);
        std::exception_ptr error;
        try {
            // Written synchronously on this thread. A failure is logged and handed to the waiters
            // rather than thrown out of the destructor.
            writeChanges(m_filePath, batch->changes);
        } catch (...) {
            error = std::current_exception();
            qWarning().noquote() << "Preferences not written:" << describeError(error);
        }
        batch->finish(error);
    }
}

QString PreferenceStore::defaultFilePath() {
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Relative values are to be ignored, as the base-directory rules say.
    if (configHome.isEmpty() || QDir::isRelativePath(configHome)) {
        configHome = QDir::homePath() + QStringLiteral("/.config");
    }
    // Example: with XDG_CONFIG_HOME unset and home /home/user, the path is /home/user/.config,
    // then the application's folder, then preferences.json.
    return configHome + QStringLiteral("/Sablefin/preferences.json");
}

QString PreferenceStore::unreadableCopyPath(const QString& filePath) {
    return filePath + QStringLiteral(".unreadable");
}

QCoro::Task<std::optional<Json>> PreferenceStore::lookUp(QString key) {
    // Tracks the store through its context object. If it is null after an await, the store was
    // destroyed and the lookup answers nothing.
    const QPointer<QObject> alive(&m_context);
    if (!m_confirmed) {
        auto read = [path = m_filePath]() {
            FileContent content = readFile(path);
            if (!content.understood) {
                qWarning().noquote() << "Preference file is not a JSON object, starting empty:" << path;
            }
            return std::move(content.values);
        };
        Json values = co_await runInBackground(std::move(read));
        // A read that was done before it was awaited must still not complete inside the call.
        co_await yieldToEventLoop();
        if (!alive) {
            co_return std::nullopt;
        }
        // A write that finished during the read has already set newer, merged content, which wins
        // over what was read.
        if (!m_confirmed) {
            m_confirmed = std::move(values);
        }
    } else {
        // Also yields when the content is already known, so every answer arrives only after the
        // call has returned.
        co_await yieldToEventLoop();
        if (!alive) {
            co_return std::nullopt;
        }
    }
    // What was asked for last, even before it is on disk.
    const std::string name = toUtf8(key);
    // Newest first: the waiting batch, then the one being written. A pending removal answers
    // nullopt.
    for (const std::shared_ptr<Batch>& batch : {m_waiting, m_writing}) {
        if (batch) {
            if (const auto it = findChange(batch->changes, name); it != batch->changes.end()) {
                co_return it->second;
            }
        }
    }
    const auto it = m_confirmed->find(name);
    if (it == m_confirmed->end()) {
        co_return std::nullopt;
    }
    co_return *it;
}

QCoro::Task<void> PreferenceStore::store(QString key, std::optional<Json> value) {
    // Calls made before the writer takes the batch share it, and a repeated key keeps only its
    // last value. Example: setBool(k, true) then setBool(k, false) in one turn writes false once,
    // and both calls resume together.
    if (!m_waiting) {
        m_waiting = std::make_shared<Batch>();
    }
    const std::shared_ptr<Batch> batch = m_waiting;
    const std::string name = toUtf8(key);
    if (const auto it = findChange(batch->changes, name); it != batch->changes.end()) {
        it->second = std::move(value);
    } else {
        batch->changes.emplace_back(name, std::move(value));
    }
    // Only one writer loop runs at a time; batches made while a write runs are taken by its next
    // round.
    if (!m_writerRunning) {
        m_writerRunning = true;
        launch(writeBatches());
    }
    co_await waitFor(batch);
}

QCoro::Task<void> PreferenceStore::writeBatches() {
    const QPointer<QObject> alive(&m_context);
    // Changes made in the same turn of the event loop go into one write.
    co_await yieldToEventLoop();
    while (alive && m_waiting) {
        m_writing = std::exchange(m_waiting, nullptr);
        auto outcome = std::make_shared<WriteOutcome>();
        m_writeOutcome = outcome;
        // The worker gets its own copy of the changes and writes only into outcome;
        // m_writeInFlight lets the destructor wait for it.
        m_writeInFlight = QtConcurrent::run([path = m_filePath, changes = m_writing->changes, outcome]() {
            try {
                outcome->merged = writeChanges(path, changes);
            } catch (...) {
                outcome->error = std::current_exception();
            }
        });
        QFuture<void> written = m_writeInFlight;
        co_await written;
        if (!alive) {
            co_return;  // the store's destructor has finished the batch
        }
        // After a failure the confirmed content stays as it was. Since the batch is no longer
        // held, later reads answer the old values.
        if (!outcome->error) {
            m_confirmed = std::move(outcome->merged);
        }
        m_writeOutcome.reset();
        std::exchange(m_writing, nullptr)->finish(outcome->error);
    }
    if (alive) {
        m_writerRunning = false;
    }
}

QCoro::Task<std::optional<QString>> PreferenceStore::getString(QString key) {
    const auto value = co_await lookUp(key);
    if (!value) {
        co_return std::nullopt;
    }
    // A value of the wrong JSON kind throws PreferenceStoreError; a missing or removed key answers
    // nullopt.
    if (!value->is_string()) {
        fail(kindMismatch(key, "a text"));
    }
    co_return QString::fromStdString(value->get<std::string>());
}

QCoro::Task<std::optional<QStringList>> PreferenceStore::getStringList(QString key) {
    const auto value = co_await lookUp(key);
    if (!value) {
        co_return std::nullopt;
    }
    if (!value->is_array()) {
        fail(kindMismatch(key, "a list of texts"));
    }
    QStringList list;
    for (const Json& element : *value) {
        // Non-text elements are skipped here, but the merge in writeChanges keeps them in the
        // file.
        if (!element.is_string()) {
            qWarning().noquote() << "Skipping an element of" << key << "that is not a text:"
                                 << QString::fromStdString(element.dump());
            continue;
        }
        list.append(QString::fromStdString(element.get<std::string>()));
    }
    co_return list;
}

QCoro::Task<std::optional<bool>> PreferenceStore::getBool(QString key) {
    const auto value = co_await lookUp(key);
    if (!value) {
        co_return std::nullopt;
    }
    if (!value->is_boolean()) {
        fail(kindMismatch(key, "a boolean"));
    }
    co_return value->get<bool>();
}

QCoro::Task<void> PreferenceStore::setString(QString key, QString value) {
    co_await store(std::move(key), Json(toUtf8(value)));
}

QCoro::Task<void> PreferenceStore::setStringList(QString key, QStringList value) {
    Json list = Json::array();
    for (const QString& element : value) {
        // Only texts are written; elements from the file that are not texts are added back when
        // the list is written.
        list.push_back(toUtf8(element));
    }
    co_await store(std::move(key), std::move(list));
}

QCoro::Task<void> PreferenceStore::setBool(QString key, bool value) {
    co_await store(std::move(key), Json(value));
}

QCoro::Task<void> PreferenceStore::remove(QString key) {
    co_await store(std::move(key), std::nullopt);
}

}  // namespace app
