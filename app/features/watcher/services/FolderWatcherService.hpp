#pragma once

#include "core/state/Provider.hpp"
#include "core/watch/DirectoryWatcher.hpp"
#include "features/watcher/models/FileEvent.hpp"
#include "features/watcher/models/WatchedFolder.hpp"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>

namespace app {

/// The directory watches of the watched folders (at most one per folder id) and the
/// stream of image files that appeared in them, offered as the signal fileEvent. Events
/// nobody listens to are dropped.
class FolderWatcherService : public QObject {
    Q_OBJECT
public:
    FolderWatcherService() = default;
    ~FolderWatcherService() override;

    /// (Re)starts the watch of an enabled folder whose directory exists; the folder record
    /// given here travels with every event of this watch.
    void watchFolder(const WatchedFolder& folder);
    void stopWatching(const QString& id);
    bool isWatching(const QString& id) const { return m_watches.contains(id); }

    /// The image files in the folder (its whole tree when recursive, links followed), in
    /// listing order; nothing when it is missing or cannot be listed.
    QCoro::Task<QStringList> scanExistingFiles(WatchedFolder folder);

    /// Whether the name ends in an image extension the compressor takes.
    static bool isImage(const QString& path);

signals:
    void fileEvent(const app::FileEvent& event);

private:
    QCoro::Task<void> handleFileAdded(QString path, WatchedFolder folder);

    std::map<QString, std::unique_ptr<DirectoryWatcher>> m_watches;
    // Resumed waits of added files check it, so none touches a service that is gone.
    QObject m_context;
};

/// The application's one folder-watcher service.
extern const Provider<FolderWatcherService> folderWatcherServiceProvider;

}  // namespace app
