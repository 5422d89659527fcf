/*
 * Keeps one DirectoryWatcher per folder id in m_watches and turns the files they report into
 * fileEvent signals. watchFolder replaces any earlier watch for the id; each added path runs
 * handleFileAdded, which skips non-images, waits the settle delay, then emits only if the service
 * still exists and the file is non-empty. scanExistingFiles lists the images already present on a
 * background task, and isImage is the extension filter both paths share.
 */
#include "features/watcher/services/FolderWatcherService.hpp"

#include "core/async/Tasks.hpp"
#include "core/state/ProviderContainer.hpp"
#include "features/watcher/services/WatcherTimings.hpp"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <stdexcept>

namespace app {

// The provider's factory builds a fresh service for the container that asks for it.
const Provider<FolderWatcherService> folderWatcherServiceProvider{
    "folderWatcherServiceProvider", [](ProviderContainer&) { return std::make_unique<FolderWatcherService>(); }};

FolderWatcherService::~FolderWatcherService() = default;

void FolderWatcherService::watchFolder(const WatchedFolder& folder) {
    // Stopping first makes each call a replacement, and leaves a disabled or missing folder with
    // no watch at all.
    stopWatching(folder.id());
    if (!folder.isEnabled()) {
        return;
    }
    const QString path = folder.path();
    if (!QFileInfo(path).isDir()) {
        qInfo().noquote() << QStringLiteral("⚠️ Watched folder does not exist: ") + path;
        return;
    }
    auto watcher = std::make_unique<DirectoryWatcher>(path);
    // The folder is captured by value, so every event from this watch carries the record as it was
    // when the watch started.
    connect(watcher.get(), &DirectoryWatcher::added, this,
            [this, folder](const QString& added) { launch(handleFileAdded(added, folder)); });
    // Connected before the start, which already reports sub-folders it cannot watch.
    connect(watcher.get(), &DirectoryWatcher::error, this, [path](const QString& message) {
        qInfo().noquote() << QStringLiteral("❌ Watcher connection error for %1: %2").arg(path, message);
    });
    // If start throws, the watcher is not stored and is destroyed when the unique_ptr leaves
    // scope.
    try {
        watcher->start();
    } catch (const std::exception& error) {
        qInfo().noquote() << QStringLiteral("❌ Failed to start watcher for %1: %2").arg(path, QString::fromUtf8(error.what()));
        return;
    }
    // Because stopWatching removed the id above, emplace always inserts here.
    m_watches.emplace(folder.id(), std::move(watcher));
    qInfo().noquote() << QStringLiteral("👀 Started watching: %1 (ID: %2)").arg(path, folder.id());
}

void FolderWatcherService::stopWatching(const QString& id) {
    const auto it = m_watches.find(id);
    if (it == m_watches.end()) {
        return;
    }
    // Erasing destroys the DirectoryWatcher held by the unique_ptr.
    m_watches.erase(it);
    qInfo().noquote() << QStringLiteral("🛑 Stopped watching folder ID: ") + id;
}

QCoro::Task<void> FolderWatcherService::handleFileAdded(QString path, WatchedFolder folder) {
    // Non-images are dropped before any wait, so no timer is started for them.
    if (!isImage(path)) {
        co_return;
    }
    // m_context is a member destroyed with the service, which nulls this pointer; the resumed
    // coroutine then returns without touching the service.
    const QPointer<QObject> alive(&m_context);
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(WatcherTimings::current().settleDelay);
    co_await timer;
    if (!alive) {
        co_return;
    }
    const QFileInfo file(path);
    // A path that is gone, is no longer a regular file, or is still empty after the delay produces
    // no event.
    if (!file.isFile() || file.size() <= 0) {
        co_return;
    }
    qInfo().noquote() << QStringLiteral("📸 New Image Detected: %1 (Folder: %2)").arg(path, folder.path());
    emit fileEvent(FileEvent{path, folder});
}

QCoro::Task<QStringList> FolderWatcherService::scanExistingFiles(WatchedFolder folder) {
    const QString path = folder.path();
    if (!QFileInfo(path).isDir()) {
        co_return QStringList{};
    }
    const bool recursive = folder.isRecursive();
    // The lambda captures only copies of the path and flag, so the background task never touches
    // the service.
    auto list = [path, recursive]() -> QStringList {
        const QFileInfo root(path);
        if (!root.isReadable() || !root.isExecutable()) {
            // The throw is caught below, logged, and turned into an empty list.
            throw std::runtime_error("Permission denied");
        }
        QStringList images;
        // Hidden files are included; symbolic links are followed only in the recursive walk.
        QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                        recursive ? QDirIterator::Subdirectories | QDirIterator::FollowSymlinks
                                  : QDirIterator::NoIteratorFlags);
        while (it.hasNext()) {
            const QString file = it.next();
            if (it.fileInfo().isFile() && isImage(file)) {
                images.append(file);
            }
        }
        return images;
    };
    try {
        co_return co_await runInBackground(std::move(list));
    } catch (const std::exception& error) {
        qInfo().noquote() << QStringLiteral("❌ Failed to scan folder %1: %2").arg(path, QString::fromUtf8(error.what()));
        co_return QStringList{};
    }
}

bool FolderWatcherService::isImage(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name with no dot or only a leading one is not an image: ".png" has its dot at 0 and fails,
    // while "photo.JPG" lowercases to "jpg" and passes.
    if (dot <= 0) {
        return false;
    }
    const QString extension = name.mid(dot + 1).toLower();
    static const QStringList kImages{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                     QStringLiteral("webp"), QStringLiteral("avif")};
    return kImages.contains(extension);
}

}  // namespace app
