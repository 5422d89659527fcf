#include "features/watcher/providers/WatchedFoldersNotifier.hpp"

#include "core/async/Tasks.hpp"
#include "core/state/ProviderContainer.hpp"
#include "core/storage/PreferenceKeys.hpp"
#include "core/storage/PreferenceStore.hpp"
#include "features/compression/models/ImageItem.hpp"
#include "features/compression/providers/CompressionRunProviders.hpp"
#include "features/settings/providers/SettingsProviders.hpp"
#include "features/watcher/providers/WatcherProviders.hpp"
#include "features/watcher/services/FolderWatcherService.hpp"
#include "features/watcher/services/LaunchAtLoginChannel.hpp"
#include "features/watcher/services/WatcherTimings.hpp"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <stdexcept>

namespace app {
namespace {

QString errorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

// Live events handled at once, as many as a compression run takes together.
constexpr int kLiveEventsAtOnce = CompressionService::kGroupSize;

// The last segment of a path; trailing separators do not count.
QString lastSegment(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    return QFileInfo(path).fileName();
}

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

const Provider<WatchedFoldersNotifier> watcherProvider{"watcherProvider", [](ProviderContainer& container) {
                                                           FolderWatcherService& service =
                                                               container.get(folderWatcherServiceProvider);
                                                           return std::make_unique<WatchedFoldersNotifier>(container,
                                                                                                           service);
                                                       }};

WatchedFoldersNotifier::WatchedFoldersNotifier(ProviderContainer& container, FolderWatcherService& service)
    : m_container(container), m_service(service) {
    // Listening from the start: a folder added while the load still runs is watched at
    // once, and its files must not go unheard.
    connect(&m_service, &FolderWatcherService::fileEvent, this,
            [this](const FileEvent& event) { queueLiveEvent(event); });
    launch(loadState());
}

QCoro::Task<void> WatchedFoldersNotifier::loaded() {
    co_await m_loaded.wait();
}

std::optional<WatchedFolder> WatchedFoldersNotifier::findFolder(const QString& id) const {
    for (const WatchedFolder& folder : state().folders) {
        if (folder.id() == id) {
            return folder;
        }
    }
    return std::nullopt;
}

void WatchedFoldersNotifier::changeFolders(Change change) {
    if (!m_loaded.isOpen()) {
        m_changesBeforeLoad.push_back(change);
    }
    setState(state().copyWith({.folders = change(state().folders)}));
}

void WatchedFoldersNotifier::addFolder(const QString& path) {
    const auto& folders = state().folders;
    if (std::any_of(folders.begin(), folders.end(), [&](const WatchedFolder& f) { return f.path() == path; })) {
        return;
    }
    const WatchedFolder folder = WatchedFolder::create(path);
    if (!m_loaded.isOpen()) {
        m_addedBeforeLoad.push_back(folder.id());
    }
    changeFolders([folder](const QList<WatchedFolder>& base) {
        if (std::any_of(base.begin(), base.end(), [&](const WatchedFolder& f) { return f.path() == folder.path(); })) {
            return base;
        }
        QList<WatchedFolder> next = base;
        next.append(folder);
        return next;
    });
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
    const WatchedFolder toggled = *findFolder(id);
    if (!toggled.isEnabled()) {
        m_service.stopWatching(id);
    } else {
        m_service.watchFolder(toggled);
        launch(scanAndProcessExistingFiles(toggled));
    }
    launch(saveState());
}

void WatchedFoldersNotifier::updateFolderSettings(const QString& id, const WatchedFolder& folder) {
    if (!findFolder(id)) {
        return;
    }
    changeFolders([id, folder](const QList<WatchedFolder>& base) {
        return replaced(base, id, [&folder](const WatchedFolder&) { return folder; });
    });
    launch(saveState());
}

void WatchedFoldersNotifier::toggleAutoStart(bool value) {
    launch(setAutoStart(value));
}

QCoro::Task<void> WatchedFoldersNotifier::setAutoStart(bool value) {
    if (!m_loaded.isOpen()) {
        m_autoStartChangedBeforeLoad = true;
    }
    setState(state().copyWith({.isAutoStartEnabled = value}));
    launch(saveState());
    const QPointer<WatchedFoldersNotifier> alive(this);
    bool refused = false;
    try {
        // The host answers a change it could not make with false.
        if (!co_await LaunchAtLoginChannel::setEnabled(value)) {
            qInfo().noquote() << QStringLiteral("Failed to toggle auto-start: ") + LaunchAtLoginChannel::kRefused;
            refused = true;
        }
    } catch (const std::exception& error) {
        qInfo().noquote() << QStringLiteral("Failed to toggle auto-start: ") + errorText(error);
        refused = true;
    }
    if (!alive || !refused) {
        co_return;
    }
    // Refused: show and keep what the host actually does.
    bool actual = false;
    try {
        actual = co_await LaunchAtLoginChannel::isEnabled();
    } catch (const std::exception& error) {
        qInfo().noquote() << QStringLiteral("Failed to check auto-start status: ") + errorText(error);
    }
    if (!alive) {
        co_return;
    }
    setState(state().copyWith({.isAutoStartEnabled = actual}));
    launch(saveState());
}

QCoro::Task<void> WatchedFoldersNotifier::loadState() {
    const QPointer<WatchedFoldersNotifier> alive(this);
    PreferenceStore& store = m_container.get(preferenceStoreProvider);

    QList<WatchedFolder> stored;
    std::optional<QStringList> texts;
    try {
        texts = co_await store.getStringList(preferenceKeys::kWatchedFolders);
    } catch (const std::exception& error) {
        qInfo().noquote() << QStringLiteral("⚠️ Could not read the watched folders: ") + errorText(error);
    }
    if (!alive) {
        co_return;
    }
    for (const QString& text : texts.value_or(QStringList{})) {
        try {
            stored.append(WatchedFolder::fromJson(nlohmann::ordered_json::parse(text.toStdString())));
        } catch (const std::exception& error) {
            qInfo().noquote() << QStringLiteral("⚠️ Skipping unreadable watched folder: ") + errorText(error);
            m_unreadableEntries.append(text);
        }
    }

    std::optional<bool> storedAutoStart;
    try {
        storedAutoStart = co_await store.getBool(preferenceKeys::kAutoStartEnabled);
    } catch (const std::exception& error) {
        qInfo().noquote() << QStringLiteral("⚠️ Could not read the auto-start switch: ") + errorText(error);
    }
    if (!alive) {
        co_return;
    }

    bool status = false;
    try {
        status = co_await LaunchAtLoginChannel::isEnabled();
    } catch (const std::exception& error) {
        qInfo().noquote() << QStringLiteral("Failed to check auto-start status: ") + errorText(error);
    }
    if (!alive) {
        co_return;
    }
    // The stored wish turns the login item on, never off.
    if (storedAutoStart.value_or(false) && !status) {
        try {
            if (co_await LaunchAtLoginChannel::setEnabled(true)) {
                status = true;
            } else {
                qInfo().noquote() << QStringLiteral("Failed to sync enable: ") + LaunchAtLoginChannel::kRefused;
            }
        } catch (const std::exception& error) {
            qInfo().noquote() << QStringLiteral("Failed to sync enable: ") + errorText(error);
        }
        if (!alive) {
            co_return;
        }
    }

    QList<WatchedFolder> folders = stored;
    for (const Change& change : m_changesBeforeLoad) {
        folders = change(folders);
    }
    m_changesBeforeLoad.clear();
    // A folder added meanwhile that the stored list already had: its extra watch goes.
    for (const QString& id : m_addedBeforeLoad) {
        if (std::none_of(folders.begin(), folders.end(), [&](const WatchedFolder& f) { return f.id() == id; })) {
            m_service.stopWatching(id);
        }
    }
    m_addedBeforeLoad.clear();
    const bool autoStart = m_autoStartChangedBeforeLoad ? state().isAutoStartEnabled : status;
    setState(WatchedFoldersState{folders, autoStart});
    m_loaded.open();

    co_await QCoro::sleepFor(WatcherTimings::current().startDelay);
    if (!alive) {
        co_return;
    }
    // The stored folders as they stand now: one removed or switched off during the wait
    // stays unwatched, and one switched on meanwhile is watched and scanned already.
    QList<WatchedFolder> toStart;
    for (const WatchedFolder& folder : stored) {
        const std::optional<WatchedFolder> current = findFolder(folder.id());
        if (current && current->isEnabled() && !m_service.isWatching(current->id())) {
            toStart.append(*current);
        }
    }
    for (const WatchedFolder& folder : toStart) {
        m_service.watchFolder(folder);
    }
    for (const WatchedFolder& folder : toStart) {
        launch(scanAndProcessExistingFiles(folder));
    }
}

QCoro::Task<void> WatchedFoldersNotifier::saveState() {
    // A write before the read would replace the stored list with an empty one.
    co_await m_loaded.wait();
    const QPointer<WatchedFoldersNotifier> alive(this);
    PreferenceStore& store = m_container.get(preferenceStoreProvider);
    QStringList texts;
    for (const WatchedFolder& folder : state().folders) {
        texts.append(QString::fromStdString(folder.toJson().dump()));
    }
    texts.append(m_unreadableEntries);
    co_await store.setStringList(preferenceKeys::kWatchedFolders, texts);
    if (!alive) {
        co_return;
    }
    co_await store.setBool(preferenceKeys::kAutoStartEnabled, state().isAutoStartEnabled);
}

QCoro::Task<QString> WatchedFoldersNotifier::outputRoot(WatchedFolder folder, QString settingsFolder) {
    if (folder.outputDirectoryOverride() && !folder.outputDirectoryOverride()->isEmpty()) {
        co_return *folder.outputDirectoryOverride();
    }
    if (!settingsFolder.isEmpty()) {
        co_return settingsFolder;
    }
    co_return co_await m_container.get(compressionServiceProvider).getDefaultOutputPath();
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
        incrementProgress(folder.id(), 0, 1);
    }
    ImageItem item = ImageItem::fromFile(path);
    const AppSettings settings = m_container.read(settingsProvider);
    const int quality = folder.qualityOverride().value_or(settings.quality());
    const CompressionPreset preset = folder.presetOverride().value_or(settings.preset());

    co_await QCoro::sleepFor(WatcherTimings::current().compressDelay);
    if (!alive) {
        co_return;
    }
    try {
        // Still growing (copied in through a path that gave no close event): wait until
        // the size holds across a wait, so nothing half-written is compressed.
        for (ImageItem now = ImageItem::fromFile(path); now.sizeInBytes() != item.sizeInBytes();
             now = ImageItem::fromFile(path)) {
            item = now;
            co_await QCoro::sleepFor(WatcherTimings::current().compressDelay);
            if (!alive) {
                co_return;
            }
        }
        CompressionService& service = m_container.get(compressionServiceProvider);
        const QString root = co_await outputRoot(folder, settings.outputFolder());
        if (!alive) {
            co_return;
        }
        const QString destination = QDir(root).filePath(lastSegment(folder.path()));
        if (!QDir().mkpath(destination)) {
            throw std::runtime_error(("Cannot create folder: " + destination).toStdString());
        }
        if (QFileInfo::exists(QDir(destination).filePath(lastSegment(path)))) {
            qInfo().noquote() << QStringLiteral("⏭️ Skipping %1 - Output already exists").arg(path);
            co_return;
        }
        const QStringList formats = folder.autoConvertOverride().value_or(false)
                                        ? folder.targetFormatsOverride().value_or(QStringList{})
                                        : settings.targetFormats();
        qInfo().noquote() << QStringLiteral("⚙️ Auto-compressing to: %1 with Q:%2, Formats: [%3]")
                                 .arg(destination)
                                 .arg(quality)
                                 .arg(formats.join(QStringLiteral(", ")));
        const CompressionService::UpdateCallback ignore = [](int, const ImageItem&) {};
        QList<ImageItem> images{item};
        co_await service.compressImages(std::move(images), ignore, destination, preset, quality, formats);
        if (!alive) {
            co_return;
        }
        if (isLive) {
            incrementProgress(folder.id(), 1, 0);
        }
    } catch (const std::exception& error) {
        qInfo().noquote() << QStringLiteral("❌ Auto-compression failed: ") + errorText(error);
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
    const QString root = co_await outputRoot(folder, settings.outputFolder());
    if (!alive) {
        co_return;
    }
    const QDir destination(QDir(root).filePath(lastSegment(folder.path())));
    const int total = static_cast<int>(images.size());
    int done = 0;
    QStringList kept;
    for (const QString& image : images) {
        if (QFileInfo::exists(destination.filePath(lastSegment(image)))) {
            ++done;
        } else {
            kept.append(image);
        }
    }
    updateFolderProgress(folder.id(), total, done);
    for (const QString& image : kept) {
        if (!findFolder(folder.id()).value_or(folder).isEnabled()) {
            qInfo().noquote() << QStringLiteral("⏸️ Pausing scan for %1 (Disabled)").arg(folder.path());
            co_return;
        }
        FileEvent event{image, folder};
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
    while (m_liveEventsRunning < kLiveEventsAtOnce && !m_waitingLiveEvents.empty()) {
        FileEvent next = std::move(m_waitingLiveEvents.front());
        m_waitingLiveEvents.pop_front();
        ++m_liveEventsRunning;
        launch(handleLiveEvent(std::move(next)));
    }
}

QCoro::Task<void> WatchedFoldersNotifier::handleLiveEvent(FileEvent event) {
    const QPointer<WatchedFoldersNotifier> alive(this);
    std::exception_ptr failure;
    try {
        co_await handleFileEvent(std::move(event), true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive) {
        --m_liveEventsRunning;
        startWaitingLiveEvents();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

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
    if (!folder || (folder->totalFiles() == total && folder->processedFiles() == processed)) {
        return;
    }
    setState(state().copyWith({.folders = replaced(state().folders, id, [&](const WatchedFolder& f) {
                                   return f.copyWith({.totalFiles = total, .processedFiles = processed});
                               })}));
}

}  // namespace app
