#include "features/compression/providers/ImageListNotifier.hpp"

#include "core/async/Tasks.hpp"
#include "core/util/FilePaths.hpp"
#include "features/compression/providers/CompressionProviders.hpp"

#include <QDebug>
#include <QFile>
#include <QPointer>
#include <QSet>

#include <filesystem>
#include <system_error>
#include <vector>

namespace app {
namespace {

namespace fs = std::filesystem;

void printScanError(const QString& error) {
    qInfo().noquote() << QStringLiteral("Error scanning dir: ") + error;
}

QString describe(const std::error_code& error, const fs::path& where) {
    return QStringLiteral("%1: %2").arg(QFile::decodeName(QByteArray::fromStdString(where.native())),
                                        QString::fromStdString(error.message()));
}

// Blocking: runs on the thread pool. Lists the whole tree first (links are not followed),
// then reads the sizes of the image files in listing order.
QList<ImageItem> scanFolder(const QString& folder) {
    const fs::path root = toFsPath(folder);
    std::vector<fs::path> files;
    std::error_code error;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code kindError;
        // The entry itself, not what a link points to: links are skipped.
        if (it->is_regular_file(kindError) && !it->is_symlink(kindError)) {
            files.push_back(it->path());
        }
    }
    if (error) {
        printScanError(describe(error, root));
        return {};
    }

    QList<ImageItem> items;
    for (const fs::path& file : files) {
        const std::optional<QString> path = fromFsPath(file);
        if (!path) {
            // Its name has no text form, so nothing later could open it again.
            qInfo().noquote() << QStringLiteral("Skipping a file whose name is not valid UTF-8: ") +
                                     QFile::decodeName(QByteArray::fromStdString(file.native()));
            continue;
        }
        if (!hasImageExtension(*path)) {
            continue;
        }
        const auto size = fs::file_size(file, error);
        if (error) {
            printScanError(describe(error, file));
            return items;
        }
        items.append(ImageItem(*path, path->section(QLatin1Char('/'), -1), static_cast<qint64>(size)));
    }
    return items;
}

}  // namespace

ImageListNotifier::ImageListNotifier(ProviderContainer& container) : m_container(container) {}

QCoro::Task<void> ImageListNotifier::addImages(QStringList paths) {
    const QPointer<ImageListNotifier> alive(this);
    QList<ImageItem> newItems;
    for (const QString& path : paths) {
        std::error_code error;
        const fs::file_status status = fs::status(toFsPath(path), error);  // follows links
        if (error) {
            continue;
        }
        if (fs::is_directory(status)) {
            QList<ImageItem> found = co_await scanDirectory(path);
            if (!alive) {
                co_return;  // the container went away during the scan
            }
            if (!found.isEmpty()) {
                newItems.append(ImageItem::fromFolder(path, std::move(found)));
            }
        } else if (fs::is_regular_file(status)) {
            if (hasImageExtension(path)) {
                newItems.append(ImageItem::fromFile(path));
            }
        }
    }

    // From here to the replacement nothing suspends, so the test sees the list as it is
    // replaced, including what other calls or a run changed meanwhile.
    QSet<QString> queued;
    for (const ImageItem& item : state()) {
        queued.insert(item.path());
    }
    newItems.removeIf([&](const ImageItem& item) { return queued.contains(item.path()); });
    if (newItems.isEmpty()) {
        co_return;
    }
    m_container.get(hasCompletedCompressionProvider).setState(false);
    setState(state() + newItems);
}

QCoro::Task<QList<ImageItem>> ImageListNotifier::scanDirectory(QString folder) {
    // Named, not a temporary inside co_await: GCC 12 destroys such temporaries twice.
    auto scan = [folder]() { return scanFolder(folder); };
    co_return co_await runInBackground(std::move(scan));
}

namespace {

QList<ImageItem> replaced(const QList<ImageItem>& items, const QString& path, const ImageItem& item) {
    QList<ImageItem> result;
    result.reserve(items.size());
    for (const ImageItem& entry : items) {
        if (entry.path() == path) {
            result.append(item);
        } else if (entry.isFolder() && path.startsWith(entry.path())) {
            result.append(entry.copyWith({.children = replaced(entry.children(), path, item)}));
        } else {
            result.append(entry);
        }
    }
    return result;
}

}  // namespace

void ImageListNotifier::updateImageByPath(const QString& path, const ImageItem& item) {
    setState(replaced(state(), path, item));
}

void ImageListNotifier::removeImage(qsizetype index) {
    if (index < 0 || index >= state().size()) {
        return;
    }
    QList<ImageItem> next = state();
    next.removeAt(index);
    setState(std::move(next));
}

void ImageListNotifier::clearAll() {
    setState({});
}

}  // namespace app
