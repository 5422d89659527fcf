/*
 * Runs the compression queue. compressQueue reads the queue, waits for the stored settings,
 * flattens the pending and failed files and settles the output folder. It then hands the files to
 * the service with callbacks that write progress, replace queue entries by path and add history
 * entries through a separate coroutine. After every wait, a QPointer to the owner's context object
 * is checked, and nothing more is touched once it is gone.
 */
#include "features/compression/providers/CompressionRunProviders.hpp"

#include "core/async/Tasks.hpp"
#include "core/services/AnalyticsService.hpp"
#include "core/util/LocalTimestamp.hpp"
#include "core/util/Numbers.hpp"
#include "features/compression/providers/CompressionProviders.hpp"
#include "features/history/providers/HistoryProviders.hpp"
#include "features/settings/providers/SettingsProviders.hpp"

#include <QPointer>

namespace app {
namespace {

// Files to compress, in queue order: folders give their children; only pending and
// failed files are taken.
void flattenImages(const QList<ImageItem>& items, QList<ImageItem>& into) {
    for (const ImageItem& item : items) {
        if (item.isFolder()) {
            flattenImages(item.children(), into);
        } else if (item.status() == CompressionStatus::pending || item.status() == CompressionStatus::failed) {
            into.append(item);
        }
    }
}

// Maps each file below a folder to its output sub-folder, adding each nested folder's name to the
// path. Example: a file in folder B inside top-level folder A maps to "A/B".
void recurse(const ImageItem& folder, const QString& relative, QHash<QString, QString>& into) {
    for (const ImageItem& child : folder.children()) {
        if (child.isFolder()) {
            recurse(child, relative + u'/' + child.name(), into);
        } else {
            into.insert(child.path(), relative);
        }
    }
}

// A coroutine of its own, not a lambda: it outlives the run that started it.
QCoro::Task<void> addHistoryEntry(ProviderContainer& container, FileResult result, QString outputPath,
                                  CompressionPreset preset, int quality) {
    CompressionHistoryItem entry;
    entry.fileName = result.file;
    entry.filePath = outputPath;
    entry.originalSize = result.originalBytes;
    entry.compressedSize = result.compressedBytes;
    entry.savedPercent = savedPercent(result.originalBytes, result.compressedBytes);
    entry.timestamp = LocalTimestamp::now();
    entry.preset = presetName(preset);
    entry.quality = quality;
    co_await container.get(historyProvider).addItem(std::move(entry));
}

}  // namespace

// Files at the top level get no entry; only files below a folder item are mapped.
QHash<QString, QString> relativeOutputFolders(const QList<ImageItem>& queue) {
    QHash<QString, QString> map;
    for (const ImageItem& entry : queue) {
        if (entry.isFolder()) {
            recurse(entry, entry.name(), map);
        }
    }
    return map;
}

QCoro::Task<void> QueueCompression::compressQueue() {
    // The container owns this object: once it is gone nothing of it may be touched.
    const QPointer<QObject> alive(&m_context);
    ProviderContainer& container = m_container;
    const QList<ImageItem> queue = container.read(imageListProvider);
    // An empty queue returns before any flag is set, so isCompressing stays false.
    if (queue.isEmpty()) {
        co_return;
    }
    // The run takes the settings as stored, not the defaults of a record still loading.
    co_await container.get(settingsProvider).loaded();
    if (!alive) {
        co_return;
    }
    const AppSettings settings = container.read(settingsProvider);
    CompressionService& service = container.get(compressionServiceProvider);
    QList<ImageItem> files;
    flattenImages(queue, files);
    // When no file is pending or failed, the run ends here with the flags and progress untouched.
    if (files.isEmpty()) {
        co_return;
    }

    auto& isCompressing = container.get(isCompressingProvider);
    auto& progress = container.get(compressionProgressProvider);
    // The flags are set only after the early exits, so each return above leaves them as they were.
    isCompressing.setState(true);
    progress.setState(0.0);

    const CompressionPreset preset = settings.preset();
    const int quality = settings.quality();
    std::exception_ptr failure;
    try {
        QString outputFolder = settings.outputFolder();
        // An empty output-folder setting is filled once with the service's default and stored
        // back, so later runs reuse that folder.
        if (outputFolder.isEmpty()) {
            outputFolder = co_await service.getDefaultOutputPath();
            if (!alive) {
                co_return;
            }
            container.get(settingsProvider).setOutputFolder(outputFolder);
        }
        container.get(lastOutputPathProvider).setState(outputFolder);

        CompressionService::Options options;
        options.relativePaths = relativeOutputFolders(queue);
        // The QPointer is captured by copy and progress by reference; the reference is used only
        // while alive holds. Example: 3 processed of 12 gives 0.25.
        options.onProgress = [alive, &progress](int processed, int total) {
            if (alive) {
                progress.setState(static_cast<double>(processed) / total);
            }
        };
        options.onHistoryItem = [alive, &container, preset, quality](ImageItem, FileResult result,
                                                                     QString outputPath) -> QCoro::Task<void> {
            if (!alive) {
                // Returns an already finished task, so the service can await it like a real
                // history entry.
                return []() -> QCoro::Task<void> { co_return; }();
            }
            return addHistoryEntry(container, std::move(result), std::move(outputPath), preset, quality);
        };
        CompressionService::UpdateCallback onUpdate = [alive, &container](int, const ImageItem& item) {
            if (alive) {
                container.get(imageListProvider).updateImageByPath(item.path(), item);
            }
        };
        // Counted before files is moved into the service call, because the analytics event needs
        // it afterwards.
        const int count = static_cast<int>(files.size());
        QStringList targetFormats = settings.targetFormats();
        co_await service.compressImages(std::move(files), std::move(onUpdate), std::move(outputFolder), preset,
                                        quality, std::move(targetFormats), std::move(options));
        if (!alive) {
            co_return;
        }

        container.get(hasCompletedCompressionProvider).setState(true);
        launch(AnalyticsService::logImageCompression(count, presetName(preset), quality));
    } catch (...) {
        // The error is held instead of rethrown at once, so isCompressing and progress are reset
        // before the awaiting caller sees it.
        failure = std::current_exception();
    }
    // If the container went away during the run, even the reset is skipped and any held failure is
    // not rethrown.
    if (!alive) {
        co_return;
    }
    isCompressing.setState(false);
    progress.setState(0.0);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

const Provider<CompressionService> compressionServiceProvider{
    "compressionServiceProvider", [](ProviderContainer&) { return std::make_unique<CompressionService>(); }};

const Provider<QueueCompression> compressImagesProvider{
    "compressImagesProvider",
    [](ProviderContainer& container) { return std::make_unique<QueueCompression>(container); }};

}  // namespace app
