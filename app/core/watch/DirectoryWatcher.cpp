#include "core/watch/DirectoryWatcher.hpp"

#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace app {
namespace {

constexpr uint32_t kMask = IN_CREATE | IN_OPEN | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR;

// How long a created file may go without being opened before it counts as linked in
// whole (a hard link, or a file written unnamed and then given its name).
constexpr int kLinkedInMs = 20;

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

}  // namespace

DirectoryWatcher::DirectoryWatcher(QString path, QObject* parent) : QObject(parent), m_root(std::move(path)) {}

DirectoryWatcher::~DirectoryWatcher() {
    m_notifier.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void DirectoryWatcher::start() {
    if (m_fd >= 0) {
        return;
    }
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        throw std::runtime_error(("inotify: " + systemError(errno)).toStdString());
    }
    const int root = ::inotify_add_watch(m_fd, QFile::encodeName(m_root).constData(), kMask);
    if (root < 0) {
        const int code = errno;
        ::close(m_fd);
        m_fd = -1;
        throw std::runtime_error((m_root + QStringLiteral(": ") + systemError(code)).toStdString());
    }
    m_folders.insert(root, m_root);
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &DirectoryWatcher::readEvents);
    // The folders below were there before; their files are not news.
    const QDir dir(m_root);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        watchTree(dir.filePath(name), false);
    }
}

void DirectoryWatcher::watchTree(const QString& folder, bool reportFiles) {
    const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), kMask);
    if (wd < 0) {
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

void DirectoryWatcher::readEvents() {
    alignas(inotify_event) std::array<char, 64 * 1024> buffer{};
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer.data(), buffer.size());
        if (length <= 0) {
            if (length < 0 && errno != EAGAIN && errno != EINTR) {
                emit error(QStringLiteral("reading events: ") + systemError(errno));
            }
            return;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                emit error(QStringLiteral("too many changes at once, some were not reported"));
                continue;
            }
            if (event->mask & IN_IGNORED) {
                m_folders.remove(event->wd);
                continue;
            }
            const auto folder = m_folders.constFind(event->wd);
            if (folder == m_folders.constEnd() || event->len == 0) {
                continue;
            }
            const QString path = *folder + QLatin1Char('/') + QFile::decodeName(event->name);
            const bool isDir = (event->mask & IN_ISDIR) != 0;
            if (isDir && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
                emit added(path);
                watchTree(path, true);
            } else if (event->mask & IN_CREATE) {
                m_created.insert(path);
                QTimer::singleShot(kLinkedInMs, this, [this, path] {
                    readEvents();
                    if (m_created.remove(path)) {
                        emit added(path);
                    }
                });
            } else if (event->mask & IN_OPEN) {
                if (m_created.remove(path)) {
                    m_beingWritten.insert(path);
                }
            } else if (event->mask & IN_CLOSE_WRITE) {
                if (m_beingWritten.remove(path) || m_created.remove(path)) {
                    emit added(path);
                } else {
                    emit modified(path);
                }
            } else if (event->mask & IN_MOVED_TO) {
                m_created.remove(path);
                m_beingWritten.remove(path);
                emit added(path);
            } else if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
                m_created.remove(path);
                m_beingWritten.remove(path);
                emit removed(path);
            }
        }
    }
}

}  // namespace app
