/*
 * Compresses one image found in a watched folder. compress waits, then re-reads the file's size
 * until two reads a wait apart agree. It asks destinationOf for the output folder, skips the image
 * when hasOutput finds a file of the same name there, and hands the single item to the compression
 * service with the folder's overrides over the settings. After every suspension it checks a
 * QPointer to m_context and returns false once that object is gone.
 */
#include "features/watcher/services/WatchedFileCompressor.hpp"

#include "core/async/UncaughtErrors.hpp"
#include "core/state/ProviderContainer.hpp"
#include "features/compression/models/ImageItem.hpp"
#include "features/compression/providers/CompressionRunProviders.hpp"
#include "features/watcher/services/WatcherTimings.hpp"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <qcoro/qcorotimer.h>

#include <exception>
#include <stdexcept>

namespace app {
namespace {

// The last segment of a path; trailing separators do not count.
QString lastSegment(QString path) {
    // A lone "/" is kept whole by the size test. Without the chop, QFileInfo would give an empty
    // name for "/in/Pics/"; with it, "/in/Pics" gives "Pics".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    return QFileInfo(path).fileName();
}

}  // namespace

// Only a reference is kept, so the container must outlive this object.
WatchedFileCompressor::WatchedFileCompressor(ProviderContainer& container) : m_container(container) {}

QCoro::Task<QString> WatchedFileCompressor::destinationOf(WatchedFolder folder, AppSettings settings) {
    QString root;
    // An override that is set but empty falls through to the settings, and an empty settings
    // folder falls through to the service's default. Example: folder "/in/Pics/" with settings
    // folder "/out" gives "/out/Pics".
    if (folder.outputDirectoryOverride() && !folder.outputDirectoryOverride()->isEmpty()) {
        root = *folder.outputDirectoryOverride();
    } else if (!settings.outputFolder().isEmpty()) {
        root = settings.outputFolder();
    } else {
        root = co_await m_container.get(compressionServiceProvider).getDefaultOutputPath();
    }
    co_return QDir(root).filePath(lastSegment(folder.path()));
}

// Matches by file name alone: destination "/out/Pics" and image "/in/Pics/a.jpg" test
// "/out/Pics/a.jpg".
bool WatchedFileCompressor::hasOutput(const QString& destination, const QString& image) {
    return QFileInfo::exists(QDir(destination).filePath(lastSegment(image)));
}

QCoro::Task<bool> WatchedFileCompressor::compress(QString path, WatchedFolder folder, AppSettings settings) {
    const QPointer<QObject> alive(&m_context);
    // The size read here is the baseline that the growth loop compares against.
    ImageItem item = ImageItem::fromFile(path);
    // Quality and preset are fixed from the by-value arguments before the first wait, so later
    // changes to the settings do not reach this run.
    const int quality = folder.qualityOverride().value_or(settings.quality());
    const CompressionPreset preset = folder.presetOverride().value_or(settings.preset());

    co_await QCoro::sleepFor(WatcherTimings::current().compressDelay);
    if (!alive) {
        co_return false;
    }
    try {
        // Still growing (copied in through a path that gave no close event): wait until
        // the size holds across a wait, so nothing half-written is compressed.
        for (ImageItem now = ImageItem::fromFile(path); now.sizeInBytes() != item.sizeInBytes();
             now = ImageItem::fromFile(path)) {
            // Example: 100 bytes at discovery and 300 after the first wait; item takes 300, one
            // more wait follows, and reading 300 again ends the loop. A file that keeps growing
            // keeps the loop going.
            item = now;
            co_await QCoro::sleepFor(WatcherTimings::current().compressDelay);
            if (!alive) {
                co_return false;
            }
        }
        // The service is looked up before destinationOf is awaited; destinationOf's default branch
        // uses the same provider.
        CompressionService& service = m_container.get(compressionServiceProvider);
        const QString destination = co_await destinationOf(folder, settings);
        if (!alive) {
            co_return false;
        }
        // mkpath also succeeds when the folder already exists; only a failure to create it throws,
        // into the catch below.
        if (!QDir().mkpath(destination)) {
            throw std::runtime_error(("Cannot create folder: " + destination).toStdString());
        }
        // An existing output is not treated as an error: the image is logged as skipped and false
        // is returned.
        if (hasOutput(destination, path)) {
            qInfo().noquote() << QStringLiteral("⏭️ Skipping %1 - Output already exists").arg(path);
            co_return false;
        }
        // The folder's target formats count only when its auto-convert override is true, and an
        // unset list then means none. Otherwise the settings' formats apply, even if the folder
        // lists its own.
        const QStringList formats = folder.autoConvertOverride().value_or(false)
                                        ? folder.targetFormatsOverride().value_or(QStringList{})
                                        : settings.targetFormats();
        qInfo().noquote() << QStringLiteral("⚙️ Auto-compressing to: %1 with Q:%2, Formats: [%3]")
                                 .arg(destination)
                                 .arg(quality)
                                 .arg(formats.join(QStringLiteral(", ")));
        // Progress updates from the service are dropped.
        const CompressionService::UpdateCallback ignore = [](int, const ImageItem&) {};
        QList<ImageItem> images{item};
        // The item passed is the last one read, so it carries the settled size.
        co_await service.compressImages(std::move(images), ignore, destination, preset, quality, formats);
        // True only if this object survived the run.
        co_return !alive.isNull();
    } catch (const std::exception&) {
        qInfo().noquote() << QStringLiteral("❌ Auto-compression failed: ") + describeError(std::current_exception());
    }
    co_return false;
}

}  // namespace app
