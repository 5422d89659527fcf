#include "features/compression/providers/ImageListNotifier.hpp"

#include "core/async/Tasks.hpp"
#include "core/util/FilePaths.hpp"
#include "features/compression/providers/CompressionProviders.hpp"
#include "features/compression/services/FolderScanner.hpp"

#include <QPointer>
#include <QSet>

#include <filesystem>
#include <system_error>

namespace app {

namespace fs = std::filesystem;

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
    auto scan = [folder]() { return folderScanner::scan(folder); };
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
