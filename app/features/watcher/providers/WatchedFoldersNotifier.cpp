/*
 * Keeps the watched-folder list and the auto-start switch as state, loads them from preferences,
 * saves after each change, and drives the folder watcher and the compressor. Live file events from
 * the watcher wait in a queue, and at most kLiveEventsAtOnce of them run at once; scans of
 * existing files handle one file at a time with a pause between files. State changes go through
 * m_load, and saveState waits for m_load.afterLoad, so nothing is written before the stored list
 * has been read. Each coroutine holds a QPointer to itself and stops after an await if the
 * notifier is gone.
 */
#include "features/watcher/providers/WatchedFoldersNotifier.hpp"

#include "core/async/Tasks.hpp"
#include "core/state/ProviderContainer.hpp"
#include "core/storage/PreferenceKeys.hpp"
#include "core/storage/PreferenceStore.hpp"
#include "features/compression/services/CompressionService.hpp"
#include "features/settings/providers/SettingsProviders.hpp"
#include "features/watcher/providers/WatcherProviders.hpp"
#include "features/watcher/services/FolderWatcherService.hpp"
#include "features/watcher/services/LaunchAtLoginSync.hpp"
#include "features/watcher/services/WatcherTimings.hpp"

#include <QDebug>
#include <QPointer>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <exception>

namespace app {
namespace {

// Live events handled at once, as many as a compression run takes together.
constexpr int kLiveEventsAtOnce = CompressionService::kGroupSize;

// Works on its own copy of the list: every entry with a matching id is changed, and an unknown id
// returns the list unchanged.
QList<WatchedFolder> replaced(QList<WatchedFolder> folders, const QString& id,
                              const std::function<WatchedFolder(const WatchedFolder&)>& change) {
    for (WatchedFolder& folder : folders) {
        if (folder.id() == id) {
            folder = change(folder);
        }
    }
    return folders;
}

}  // namespace

// Builds the notifier with the folder watcher service taken from the same container.
const Provider<WatchedFoldersNotifier> watcherProvider{"watcherProvider", [](ProviderContainer& container) {
                                                           FolderWatcherService& service =
                                                               container.get(folderWatcherServiceProvider);
                                                           return std::make_unique<WatchedFoldersNotifier>(container,
                                                                                                           service);
                                                       }};

WatchedFoldersNotifier::WatchedFoldersNotifier(ProviderContainer& container, FolderWatcherService& service)
    : m_container(container), m_service(service), m_compressor(container) {
    // Listening from the start: a folder added while the load still runs is watched at
    // once, and its files must not go unheard.
    connect(&m_service, &FolderWatcherService::fileEvent, this,
            [this](const FileEvent& event) { queueLiveEvent(event); });
    // The load is launched at once and not awaited.
    launch(loadState());
}

QCoro::Task<void> WatchedFoldersNotifier::loaded() {
    co_await m_load.loaded();
}

std::optional<WatchedFolder> WatchedFoldersNotifier::findFolder(const QString& id) const {
    for (const WatchedFolder& folder : state().folders) {
        if (folder.id() == id) {
            return folder;
        }
    }
    return std::nullopt;
}

void WatchedFoldersNotifier::changeState(StoredStateLoad<WatchedFoldersState>::Change change) {
    // m_load.change gets the current state and the change function; its result becomes the new
    // state.
    setState(m_load.change(state(), std::move(change)));
}

void WatchedFoldersNotifier::changeFolders(FoldersChange change) {
    // The change is a function of the base list rather than a fixed list, so it can be applied to
    // whichever state m_load hands it.
    changeState([change = std::move(change)](const WatchedFoldersState& base) {
        return base.copyWith({.folders = change(base.folders)});
    });
}

void WatchedFoldersNotifier::changeAutoStart(bool value) {
    changeState([value](const WatchedFoldersState& base) { return base.copyWith({.isAutoStartEnabled = value}); });
}

void WatchedFoldersNotifier::addFolder(const QString& path) {
    const auto& folders = state().folders;
    // Paths are compared as exact strings, so two spellings of the same directory count as two
    // folders.
    if (std::any_of(folders.begin(), folders.end(), [&](const WatchedFolder& f) { return f.path() == path; })) {
        return;
    }
    const WatchedFolder folder = WatchedFolder::create(path);
    // Kept for the load's settle step, which stops this folder's watch if the loaded list turns
    // out not to hold its id.
    if (!m_load.isLoaded()) {
        m_addedBeforeLoad.push_back(folder.id());
    }
    changeFolders([folder](const QList<WatchedFolder>& base) {
        // The base here can be a list that already has this path; it is then returned as it is,
        // and the new id never enters the state.
        if (std::any_of(base.begin(), base.end(), [&](const WatchedFolder& f) { return f.path() == folder.path(); })) {
            return base;
        }
        QList<WatchedFolder> next = base;
        next.append(folder);
        return next;
    });
    // The folder is watched and scanned at once, even while the load still runs.
    m_service.watchFolder(folder);
    launch(scanAndProcessExistingFiles(folder));
    launch(saveState());
}

void WatchedFoldersNotifier::removeFolder(const QString& id) {
    if (!findFolder(id)) {
        return;
    }
    m_service.stopWatching(id);
    changeFolders([id](const QList<WatchedFolder>& base) {
        QList<WatchedFolder> next = base;
        next.removeIf([&](const WatchedFolder& f) { return f.id() == id; });
        return next;
    });
    launch(saveState());
}

void WatchedFoldersNotifier::toggleFolder(const QString& id) {
    if (!findFolder(id)) {
        return;
    }
    changeFolders([id](const QList<WatchedFolder>& base) {
        return replaced(base, id, [](const WatchedFolder& f) { return f.copyWith({.isEnabled = !f.isEnabled()}); });
    });
    // Read back after the change, so the watch and the scan get the record with its new enabled
    // value.
    const WatchedFolder toggled = *findFolder(id);
    if (!toggled.isEnabled()) {
        m_service.stopWatching(id);
    } else {
        m_service.watchFolder(toggled);
        // Re-enabling scans again; files that already have an output are counted as done and not
        // compressed again.
        launch(scanAndProcessExistingFiles(toggled));
    }
    launch(saveState());
}

void WatchedFoldersNotifier::updateFolderSettings(const QString& id, const WatchedFolder& folder) {
    if (!findFolder(id)) {
        return;
    }
    changeFolders([id, folder](const QList<WatchedFolder>& base) {
        // The whole record is replaced by the given one, including its own id and counters; `id`
        // only picks which entry is replaced.
        return replaced(base, id, [&folder](const WatchedFolder&) { return folder; });
    });
    launch(saveState());
}

void WatchedFoldersNotifier::toggleAutoStart(bool value) {
    launch(setAutoStart(value));
}

QCoro::Task<void> WatchedFoldersNotifier::setAutoStart(bool value) {
    // The switch is shown and saved before the host is asked, and is corrected only if the host
    // refuses.
    changeAutoStart(value);
    launch(saveState());
    const QPointer<WatchedFoldersNotifier> alive(this);
    const std::optional<bool> refusedWith = co_await launchAtLoginSync::request(value);
    // No value means the request took effect as asked; a value is what the host does instead.
    if (!alive || !refusedWith) {
        co_return;
    }
    // Refused: show and keep what the host actually does.
    changeAutoStart(*refusedWith);
    launch(saveState());
}

// Also fills `stored` for the caller. A failed read is logged and treated as an empty list or a
// missing switch, and m_stored keeps the unreadable texts so that saveState writes them back.
QCoro::Task<std::optional<WatchedFoldersState>> WatchedFoldersNotifier::readState(QList<WatchedFolder>& stored) {
    const QPointer<WatchedFoldersNotifier> alive(this);
    PreferenceStore& store = m_container.get(preferenceStoreProvider);

    std::optional<QStringList> texts;
    try {
        texts = co_await store.getStringList(preferenceKeys::kWatchedFolders);
    } catch (const std::exception&) {
        qInfo().noquote() << QStringLiteral("⚠️ Could not read the watched folders: ") +
                                 describeError(std::current_exception());
    }
    if (!alive) {
        // The notifier was destroyed during the read, so there is no state to give.
        co_return std::nullopt;
    }
    m_stored = StoredWatchedFolders::read(texts.value_or(QStringList{}));
    stored = m_stored.folders;

    std::optional<bool> storedAutoStart;
    try {
        storedAutoStart = co_await store.getBool(preferenceKeys::kAutoStartEnabled);
    } catch (const std::exception&) {
        qInfo().noquote() << QStringLiteral("⚠️ Could not read the auto-start switch: ") +
                                 describeError(std::current_exception());
    }
    if (!alive) {
        co_return std::nullopt;
    }
    // The stored switch, or false, goes through launchAtLoginSync::atLoad, and its answer, not the
    // stored value, becomes the state.
    const bool status = co_await launchAtLoginSync::atLoad(storedAutoStart.value_or(false));
    co_return WatchedFoldersState{stored, status};
}

QCoro::Task<void> WatchedFoldersNotifier::loadState() {
    const QPointer<WatchedFoldersNotifier> alive(this);
    QList<WatchedFolder> stored;
    // `stored` lives in this coroutine frame, which outlives the run, so the startup below can use
    // the list that was read.
    auto read = [this, &stored]() { return readState(stored); };
    auto settle = [this](WatchedFoldersState loaded) {
        // A folder added meanwhile that the stored list already had: its extra watch goes.
        for (const QString& id : m_addedBeforeLoad) {
            if (std::none_of(loaded.folders.begin(), loaded.folders.end(),
                             [&](const WatchedFolder& f) { return f.id() == id; })) {
                m_service.stopWatching(id);
            }
        }
        setState(std::move(loaded));
    };
    // When run reports false, the watcher start-up below is skipped.
    const bool running = co_await m_load.run(std::move(read), std::move(settle));
    if (!running) {
        co_return;
    }
    // Cleared only after settle has checked these ids.
    m_addedBeforeLoad.clear();

    // Watching and scanning wait for a start delay after the load.
    co_await QCoro::sleepFor(WatcherTimings::current().startDelay);
    if (!alive) {
        co_return;
    }
    // The stored folders as they stand now: one removed or switched off during the wait
    // stays unwatched, and one switched on meanwhile is watched and scanned already.
    QList<WatchedFolder> toStart;
    for (const WatchedFolder& folder : stored) {
        const std::optional<WatchedFolder> current = findFolder(folder.id());
        // The isWatching check keeps a folder watched since, for example one switched on during
        // the wait, from getting a second watch and scan.
        if (current && current->isEnabled() && !m_service.isWatching(current->id())) {
            toStart.append(*current);
        }
    }
    // Every watch starts before any scan is launched.
    for (const WatchedFolder& folder : toStart) {
        m_service.watchFolder(folder);
    }
    for (const WatchedFolder& folder : toStart) {
        launch(scanAndProcessExistingFiles(folder));
    }
}

QCoro::Task<void> WatchedFoldersNotifier::saveState() {
    // Waiting for the load keeps a save from overwriting the stored list with the state from
    // before it was read.
    co_await m_load.afterLoad();
    const QPointer<WatchedFoldersNotifier> alive(this);
    PreferenceStore& store = m_container.get(preferenceStoreProvider);
    // m_stored.texts appends the unreadable texts. If the notifier is destroyed between the two
    // writes, the switch is not written.
    co_await store.setStringList(preferenceKeys::kWatchedFolders, m_stored.texts(state().folders));
    if (!alive) {
        co_return;
    }
    co_await store.setBool(preferenceKeys::kAutoStartEnabled, state().isAutoStartEnabled);
}

QCoro::Task<void> WatchedFoldersNotifier::handleFileEvent(FileEvent event, bool isLive) {
    const QPointer<WatchedFoldersNotifier> alive(this);
    const QString path = event.path;
    qInfo().noquote() << QStringLiteral("⚡ Processing File Event: ") + path;
    // The record as it stands now, so that overrides saved since the watch or the scan
    // started apply to this file.
    const WatchedFolder folder = findFolder(event.folder.id()).value_or(event.folder);
    if (isLive) {
        if (!folder.isEnabled()) {
            qInfo().noquote() << QStringLiteral("⏸️ Skipping event for %1 (Disabled)").arg(path);
            co_return;
        }
        // A live file is counted into the total before it is compressed and into the processed
        // count only after a success; scan files skip this, because the scan sets its own counts.
        incrementProgress(folder.id(), 0, 1);
    }
    const AppSettings settings = m_container.read(settingsProvider);
    const bool compressed = co_await m_compressor.compress(path, folder, settings);
    // A failed compression leaves the processed count below the total.
    if (alive && compressed && isLive) {
        incrementProgress(folder.id(), 1, 0);
    }
}

QCoro::Task<void> WatchedFoldersNotifier::scanAndProcessExistingFiles(WatchedFolder started) {
    const QPointer<WatchedFoldersNotifier> alive(this);
    qInfo().noquote() << QStringLiteral("🔍 Scanning existing files for: ") + started.path();
    const QStringList images = co_await m_service.scanExistingFiles(started);
    if (!alive || images.isEmpty()) {
        co_return;
    }
    const WatchedFolder folder = findFolder(started.id()).value_or(started);
    const AppSettings settings = m_container.read(settingsProvider);
    const QString destination = co_await m_compressor.destinationOf(folder, settings);
    if (!alive) {
        co_return;
    }
    // For example, 10 images of which 4 already have an output give 10 and 4 at once, then one
    // more done after each file handled, whether or not its compression succeeded.
    const int total = static_cast<int>(images.size());
    int done = 0;
    QStringList kept;
    for (const QString& image : images) {
        if (WatchedFileCompressor::hasOutput(destination, image)) {
            ++done;
        } else {
            kept.append(image);
        }
    }
    updateFolderProgress(folder.id(), total, done);
    for (const QString& image : kept) {
        // Checked before each file, so switching the folder off stops the scan; a folder removed
        // meanwhile falls back to the record from the start of the scan.
        if (!findFolder(folder.id()).value_or(folder).isEnabled()) {
            qInfo().noquote() << QStringLiteral("⏸️ Pausing scan for %1 (Disabled)").arg(folder.path());
            co_return;
        }
        FileEvent event{image, folder};
        // Scan files run one after another outside the live queue, and with isLive false
        // handleFileEvent neither checks the enabled switch nor counts progress.
        co_await handleFileEvent(std::move(event), false);
        if (!alive) {
            co_return;
        }
        ++done;
        updateFolderProgress(folder.id(), total, done);
        co_await QCoro::sleepFor(WatcherTimings::current().scanPause);
        if (!alive) {
            co_return;
        }
    }
}

void WatchedFoldersNotifier::queueLiveEvent(const FileEvent& event) {
    m_waitingLiveEvents.push_back(event);
    startWaitingLiveEvents();
}

void WatchedFoldersNotifier::startWaitingLiveEvents() {
    // Each finished live event calls this again, so the queue drains as running slots free up.
    while (m_liveEventsRunning < kLiveEventsAtOnce && !m_waitingLiveEvents.empty()) {
        FileEvent next = std::move(m_waitingLiveEvents.front());
        m_waitingLiveEvents.pop_front();
        // The count rises before launch, so it already includes this event when the task later
        // lowers it.
        ++m_liveEventsRunning;
        launch(handleLiveEvent(std::move(next)));
    }
}

QCoro::Task<void> WatchedFoldersNotifier::handleLiveEvent(FileEvent event) {
    const QPointer<WatchedFoldersNotifier> alive(this);
    std::exception_ptr failure;
    // Every failure is caught so that the running slot is freed; it is rethrown afterwards, so the
    // task still ends with it.
    try {
        co_await handleFileEvent(std::move(event), true);
    } catch (...) {
        failure = std::current_exception();
    }
    // Members are touched only while the notifier exists.
    if (alive) {
        --m_liveEventsRunning;
        startWaitingLiveEvents();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// The argument order is (processed, total), the reverse of updateFolderProgress; the counters
// change only in state and are never saved, since toJson leaves them out.
void WatchedFoldersNotifier::incrementProgress(const QString& id, int processed, int total) {
    if (!findFolder(id)) {
        return;
    }
    setState(state().copyWith({.folders = replaced(state().folders, id, [&](const WatchedFolder& f) {
                                   return f.copyWith({.totalFiles = f.totalFiles() + total,
                                                      .processedFiles = f.processedFiles() + processed});
                               })}));
}

void WatchedFoldersNotifier::updateFolderProgress(const QString& id, int total, int processed) {
    const std::optional<WatchedFolder> folder = findFolder(id);
    // Unchanged counts cause no state change, so scanned files that change nothing do not produce
    // updates.
    if (!folder || (folder->totalFiles() == total && folder->processedFiles() == processed)) {
        return;
    }
    setState(state().copyWith({.folders = replaced(state().folders, id, [&](const WatchedFolder& f) {
                                   return f.copyWith({.totalFiles = total, .processedFiles = processed});
                               })}));
}

}  // namespace app
