/*
 * Watches a folder tree recursively through Linux inotify and reports files added, modified and
 * removed, plus errors. One process-wide InotifyHub owns the inotify descriptor and its socket
 * notifier, maps each watch descriptor to the watchers using it, hands each read event to those
 * watchers' handleEvent, and afterwards has each watcher settle folder moves or, after a queue
 * overflow, rescan. Each watcher keeps its folders by watch descriptor, pairs a folder's move-away
 * with its arrival by cookie, and holds a newly created file back until it is closed after writing
 * or goes unopened for a short time. Events flow only after start(); the destructor gives the hub
 * reference back.
 */
#include "core/watch/DirectoryWatcher.hpp"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace app {
namespace {

// With IN_ONLYDIR a watch on something that is not a folder fails with ENOTDIR, which watchTree
// passes over quietly; IN_OPEN lets a created file be told apart as being written.
constexpr uint32_t kMask = IN_CREATE | IN_OPEN | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR;

// How long a created file may go without being opened before it counts as linked in
// whole (a hard link, or a file written unnamed and then given its name). A folder moved
// away waits as long for its arrival under a new name.
constexpr int kLinkedInMs = 20;

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// True for the folder itself or anything below it; the check for '/' after the prefix keeps /a/bc
// from counting as inside /a.
bool isInside(const QString& path, const QString& folder) {
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/'));
}

// Meant for paths inside `from`: swaps that prefix, so /a/b/c moved from /a/b to /x becomes /x/c.
QString movedPath(const QString& path, const QString& from, const QString& to) {
    return to + path.mid(from.size());
}

}  // namespace

// The one inotify descriptor of the process, shared by every watcher (the kernel allows
// only a few instances per user). A watch descriptor may serve several watchers whose
// trees overlap; it is removed when the last of them lets it go.
class InotifyHub : public QObject {
public:
    // Makes the hub on first use and counts one reference per call, which release gives back. The
    // descriptor is non-blocking so readEvents can drain it until EAGAIN; failure to create it
    // throws.
    static InotifyHub* acquire() {
        if (s_hub == nullptr) {
            const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (fd < 0) {
                throw std::runtime_error(("inotify: " + systemError(errno)).toStdString());
            }
            s_hub = new InotifyHub(fd);
        }
        ++s_hub->m_references;
        return s_hub;
    }

    // Takes the watcher off every descriptor, removes kernel watches no other watcher still uses,
    // and deletes the hub with the last reference.
    void release(DirectoryWatcher* watcher) {
        for (auto it = m_users.begin(); it != m_users.end();) {
            it->remove(watcher);
            if (it->isEmpty()) {
                ::inotify_rm_watch(m_fd, it.key());
                it = m_users.erase(it);
            } else {
                ++it;
            }
        }
        m_watchers.remove(watcher);
        if (--m_references == 0) {
            s_hub = nullptr;
            delete this;
        }
    }

    // Only joined watchers receive events and read errors; start joins only after the root watch
    // succeeded.
    void join(DirectoryWatcher* watcher) { m_watchers.insert(watcher); }

    // The watch descriptor of `folder` for `watcher`; -1 with errno set when it fails.
    int addWatch(const QString& folder, DirectoryWatcher* watcher) {
        // For a folder already watched on this descriptor the kernel returns the same descriptor,
        // so overlapping trees, or a link back up one tree, share it.
        const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), kMask);
        if (wd >= 0) {
            m_users[wd].insert(watcher);
        }
        return wd;
    }

    // The kernel watch is removed only when no watcher is left on the descriptor.
    void removeWatch(int wd, DirectoryWatcher* watcher) {
        const auto it = m_users.find(wd);
        if (it == m_users.end()) {
            return;
        }
        it->remove(watcher);
        if (it->isEmpty()) {
            m_users.erase(it);
            ::inotify_rm_watch(m_fd, wd);
        }
    }

    void readEvents() {
        // Aligned so event records can be read in place from the buffer.
        alignas(inotify_event) std::array<char, 64 * 1024> buffer{};
        bool overflowed = false;
        for (;;) {
            const ssize_t length = ::read(m_fd, buffer.data(), buffer.size());
            // Zero bytes, EAGAIN or EINTR end the drain; any other error is reported to every
            // joined watcher.
            if (length <= 0) {
                if (length < 0 && errno != EAGAIN && errno != EINTR) {
                    const QString message = QStringLiteral("reading events: ") + systemError(errno);
                    for (DirectoryWatcher* watcher : m_watchers) {
                        emit watcher->error(message);
                    }
                }
                break;
            }
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
                // Each record is the fixed header followed by `len` bytes of padded name.
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->mask & IN_Q_OVERFLOW) {
                    overflowed = true;
                    continue;
                }
                const auto users = m_users.constFind(event->wd);
                if (users == m_users.constEnd()) {
                    continue;
                }
                // A copy: a handler may add or remove watches, or end its watcher.
                const QSet<DirectoryWatcher*> receivers = *users;
                // IN_IGNORED means the kernel dropped this watch, so its descriptor may be handed
                // out again; the users are forgotten but still get the event.
                if (event->mask & IN_IGNORED) {
                    m_users.remove(event->wd);
                }
                for (DirectoryWatcher* watcher : receivers) {
                    // Skips a watcher that an earlier handler in this batch ended.
                    if (m_watchers.contains(watcher)) {
                        watcher->handleEvent(*event);
                    }
                }
            }
        }
        // Runs once the queue is drained, on a copy because handlers may end watchers; after an
        // overflow events were lost, so each watcher rescans instead of settling moves.
        const QSet<DirectoryWatcher*> watchers = m_watchers;
        for (DirectoryWatcher* watcher : watchers) {
            if (m_watchers.contains(watcher)) {
                if (overflowed) {
                    watcher->handleOverflow();
                } else {
                    watcher->settleMoves();
                }
            }
        }
    }

private:
    explicit InotifyHub(int fd) : m_fd(fd), m_notifier(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read)) {
        connect(m_notifier.get(), &QSocketNotifier::activated, this, &InotifyHub::readEvents);
    }
    // The notifier goes first so it no longer watches the descriptor being closed.
    ~InotifyHub() override {
        m_notifier.reset();
        ::close(m_fd);
    }

    static inline InotifyHub* s_hub = nullptr;

    int m_fd;
    std::unique_ptr<QSocketNotifier> m_notifier;
    // Counts acquire calls; m_watchers holds only those watchers that also joined.
    int m_references = 0;
    QHash<int, QSet<DirectoryWatcher*>> m_users;
    QSet<DirectoryWatcher*> m_watchers;
};

DirectoryWatcher::DirectoryWatcher(QString path, QObject* parent) : QObject(parent), m_root(std::move(path)) {}

DirectoryWatcher::~DirectoryWatcher() {
    if (m_hub != nullptr) {
        m_hub->release(this);
    }
}

QStringList DirectoryWatcher::watchedFolders() const {
    QStringList folders = m_folders.values();
    folders.sort();
    return folders;
}

// A second call does nothing. If the root cannot be watched, the hub reference is given back and
// an exception thrown; failures below the root are only emitted as error.
void DirectoryWatcher::start() {
    if (m_hub != nullptr) {
        return;
    }
    InotifyHub* hub = InotifyHub::acquire();
    const int root = hub->addWatch(m_root, this);
    if (root < 0) {
        const int code = errno;
        hub->release(this);
        throw std::runtime_error((m_root + QStringLiteral(": ") + systemError(code)).toStdString());
    }
    m_hub = hub;
    m_hub->join(this);
    m_folders.insert(root, m_root);
    // The folders below were there before; their files are not news.
    const QDir dir(m_root);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        watchTree(dir.filePath(name), false);
    }
}

// Lets the timers pull pending events from the queue before they decide.
void DirectoryWatcher::readEvents() {
    if (m_hub != nullptr) {
        m_hub->readEvents();
    }
}

// Recursive; with reportFiles each file already in the tree is emitted as added, for folders that
// arrive with content.
void DirectoryWatcher::watchTree(const QString& folder, bool reportFiles) {
    const int wd = m_hub->addWatch(folder, this);
    if (wd < 0) {
        // The folder vanished or turned out not to be a folder before it could be watched: not an
        // error.
        if (errno != ENOENT && errno != ENOTDIR) {
            emit error(folder + QStringLiteral(": ") + systemError(errno));
        }
        return;
    }
    // The same folder again (a link back up the tree): already watched, no loop.
    if (m_folders.contains(wd)) {
        return;
    }
    m_folders.insert(wd, folder);
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry.isDir()) {
            watchTree(entry.filePath(), reportFiles);
        } else if (reportFiles && entry.isFile()) {
            emit added(entry.filePath());
        }
    }
}

// The root keeps its watch even when `folder` encloses it.
void DirectoryWatcher::unwatchTree(const QString& folder) {
    for (auto it = m_folders.begin(); it != m_folders.end();) {
        if (isInside(*it, folder) && *it != m_root) {
            m_hub->removeWatch(it.key(), this);
            it = m_folders.erase(it);
        } else {
            ++it;
        }
    }
}

// Watches follow the folder itself, not its name, so only the stored paths change; held files are
// renamed too so their later events still match.
void DirectoryWatcher::renameTree(const QString& from, const QString& to) {
    for (QString& folder : m_folders) {
        if (isInside(folder, from)) {
            folder = movedPath(folder, from, to);
        }
    }
    for (QSet<QString>* files : {&m_created, &m_beingWritten}) {
        QSet<QString> renamed;
        for (const QString& file : *files) {
            renamed.insert(isInside(file, from) ? movedPath(file, from, to) : file);
        }
        *files = std::move(renamed);
    }
}

// A folder whose arrival is not read within kLinkedInMs counts as gone from the tree and loses its
// watches. Only the cookies known now are dropped, so later moves get their own full wait.
void DirectoryWatcher::settleMoves() {
    if (m_movedAway.isEmpty()) {
        return;
    }
    // A rename's two halves may be read apart: give the arrival a moment.
    const QList<uint32_t> cookies = m_movedAway.keys();
    QTimer::singleShot(kLinkedInMs, this, [this, cookies] {
        readEvents();
        forgetMovedAway(cookies);
    });
}

void DirectoryWatcher::forgetMovedAway(const QList<uint32_t>& cookies) {
    for (const uint32_t cookie : cookies) {
        const auto it = m_movedAway.find(cookie);
        if (it != m_movedAway.end()) {
            const QString folder = *it;
            m_movedAway.erase(it);
            unwatchTree(folder);
        }
    }
}

// Starts over: watches the root again, reports every file as added, then removes old descriptors
// not taken again; a folder still watched gets its old descriptor back and keeps it.
void DirectoryWatcher::handleOverflow() {
    emit error(QStringLiteral("too many changes at once; the folder is read again"));
    const QHash<int, QString> before = std::exchange(m_folders, {});
    m_movedAway.clear();
    const int root = m_hub->addWatch(m_root, this);
    if (root < 0) {
        emit error(m_root + QStringLiteral(": ") + systemError(errno));
    } else {
        m_folders.insert(root, m_root);
        for (const QFileInfo& entry :
             QDir(m_root).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (entry.isDir()) {
                watchTree(entry.filePath(), true);
            } else if (entry.isFile()) {
                emit added(entry.filePath());
            }
        }
    }
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        if (!m_folders.contains(it.key())) {
            m_hub->removeWatch(it.key(), this);
        }
    }
}

void DirectoryWatcher::handleEvent(const inotify_event& event) {
    if (event.mask & IN_IGNORED) {
        m_folders.remove(event.wd);
        return;
    }
    // The kernel queues a rename's two halves one after the other: any other event after
    // a folder moved away means it left the tree.
    if (!m_movedAway.isEmpty() && !((event.mask & IN_MOVED_TO) && m_movedAway.contains(event.cookie))) {
        forgetMovedAway(m_movedAway.keys());
    }
    const auto folder = m_folders.constFind(event.wd);
    // A zero length marks an event about the watched folder itself rather than an entry in it.
    if (folder == m_folders.constEnd() || event.len == 0) {
        return;
    }
    const QString path = *folder + QLatin1Char('/') + QFile::decodeName(event.name);
    const bool isDir = (event.mask & IN_ISDIR) != 0;
    if (isDir && (event.mask & IN_MOVED_FROM)) {
        // Reported removed at once; its watches stay until the arrival or settleMoves decides.
        m_movedAway.insert(event.cookie, path);
        emit removed(path);
    } else if (isDir && (event.mask & IN_MOVED_TO)) {
        const QString from = m_movedAway.take(event.cookie);
        // The source is still in m_folders only when the folder moved within the tree and its
        // watches were not yet dropped.
        const bool watchedBefore =
            !from.isEmpty() && std::any_of(m_folders.cbegin(), m_folders.cend(),
                                           [&](const QString& watched) { return watched == from; });
        emit added(path);
        if (watchedBefore) {
            // Renamed inside the tree: same watches, new names; its files are not news.
            renameTree(from, path);
        } else {
            // A folder from outside is new: it is watched and its files are reported.
            watchTree(path, true);
        }
    } else if (isDir && (event.mask & IN_CREATE)) {
        emit added(path);
        watchTree(path, true);
    } else if (event.mask & IN_CREATE) {
        // Held back: opened then closed after writing, it is reported on the close; never opened
        // within kLinkedInMs, it counts as linked in whole and is reported after pending events
        // are read.
        m_created.insert(path);
        QTimer::singleShot(kLinkedInMs, this, [this, path] {
            readEvents();
            if (m_created.remove(path)) {
                emit added(path);
            }
        });
    } else if (event.mask & IN_OPEN) {
        // Only a file held since its creation moves to being written; opens of other files are
        // ignored.
        if (m_created.remove(path)) {
            m_beingWritten.insert(path);
        }
    } else if (event.mask & IN_CLOSE_WRITE) {
        // A file created and then written reports added once; a close after writing of any other
        // file is a modification.
        if (m_beingWritten.remove(path) || m_created.remove(path)) {
            emit added(path);
        } else {
            emit modified(path);
        }
    } else if (event.mask & IN_MOVED_TO) {
        // A file moved in arrives whole, so any hold on its name ends.
        m_created.remove(path);
        m_beingWritten.remove(path);
        emit added(path);
    } else if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
        m_created.remove(path);
        m_beingWritten.remove(path);
        emit removed(path);
    }
}

}  // namespace app
