#include "features/compression/providers/ImageListNotifier.hpp"

#include "core/async/Tasks.hpp"
#include "features/compression/providers/CompressionProviders.hpp"
#include "features/compression/services/FolderScanner.hpp"

#include <QPointer>
#include <QSet>

namespace app {

ImageListNotifier::ImageListNotifier(ProviderContainer& container) : m_container(container) {}

QCoro::Task<void> ImageListNotifier::addImages(QStringList paths) {
    const QPointer<ImageListNotifier> alive(this);
    // Every file-system question (kind, size, folder listing) is asked on a worker: with
    // thousands of files given directly they would keep the event loop for tens of ms.
    // Named, not a temporary inside co_await: GCC 12 destroys such temporaries twice.
    auto examine = [paths = std::move(paths)]() { return folderScanner::examine(paths); };
    QList<ImageItem> newItems = co_await runInBackground(std::move(examine));
    if (!alive) {
        co_return;  // the container went away meanwhile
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
