#pragma once

#include "core/state/StateHolder.hpp"
#include "core/storage/StoredStateLoad.hpp"
#include "features/watcher/models/FileEvent.hpp"
#include "features/watcher/models/StoredWatchedFolders.hpp"
#include "features/watcher/models/WatchedFoldersState.hpp"
#include "features/watcher/services/WatchedFileCompressor.hpp"

#include <QString>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace app {

class FolderWatcherService;
class ProviderContainer;

/// Owns the watched folders and the launch-at-login switch: loads them once, watches and
/// scans the enabled folders, and compresses every image that appears in them. Every
/// public change is stored; the progress counters live in memory only.
class WatchedFoldersNotifier final : public StateHolder<WatchedFoldersState> {
public:
    WatchedFoldersNotifier(ProviderContainer& container, FolderWatcherService& service);

    /// Appends a new enabled folder, unless one with exactly this path text is there.
    void addFolder(const QString& path);
    void removeFolder(const QString& id);
    /// Switches a folder on (watched and scanned again) or off (watch stopped).
    void toggleFolder(const QString& id);
    /// Asks the host to start the application at login, or not. The switch shows what the
    /// host reports when it refuses.
    void toggleAutoStart(bool value);
    /// Replaces the record with that id; a running watch keeps the record it started with.
    void updateFolderSettings(const QString& id, const WatchedFolder& folder);

    /// Completes once the stored folders were read and the state set from them.
    QCoro::Task<void> loaded();
    bool isLoaded() const { return m_load.isLoaded(); }

private:
    using FoldersChange = std::function<QList<WatchedFolder>(const QList<WatchedFolder>&)>;

    // Every change of the stored part goes through here, so the load can replay it.
    void changeState(StoredStateLoad<WatchedFoldersState>::Change change);
    void changeFolders(FoldersChange change);
    void changeAutoStart(bool value);
    std::optional<WatchedFolder> findFolder(const QString& id) const;

    QCoro::Task<void> loadState();
    QCoro::Task<std::optional<WatchedFoldersState>> readState(QList<WatchedFolder>& stored);
    QCoro::Task<void> saveState();
    QCoro::Task<void> setAutoStart(bool value);
    // Live events run side by side, a few at once; the rest wait here in arrival order.
    void queueLiveEvent(const FileEvent& event);
    void startWaitingLiveEvents();
    QCoro::Task<void> handleLiveEvent(FileEvent event);
    QCoro::Task<void> handleFileEvent(FileEvent event, bool isLive);
    QCoro::Task<void> scanAndProcessExistingFiles(WatchedFolder folder);
    void incrementProgress(const QString& id, int processed, int total);
    void updateFolderProgress(const QString& id, int total, int processed);

    ProviderContainer& m_container;
    FolderWatcherService& m_service;
    WatchedFileCompressor m_compressor;
    StoredStateLoad<WatchedFoldersState> m_load{*this};
    // Folders added while the load was still reading: one the stored list had already
    // loses its extra watch.
    std::vector<QString> m_addedBeforeLoad;
    StoredWatchedFolders m_stored;
    std::deque<FileEvent> m_waitingLiveEvents;
    int m_liveEventsRunning = 0;
};

}  // namespace app
