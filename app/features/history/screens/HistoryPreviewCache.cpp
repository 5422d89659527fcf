#include "features/history/screens/HistoryPreviewCache.hpp"

#include "shared/thumbnails/ThumbnailDecoder.hpp"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QPointer>
#include <QtConcurrent>

namespace app {
namespace {

// Room for a large photo's pixels; Qt's own default refuses most camera images.
constexpr int kAllocationLimitMiB = 512;

}  // namespace

HistoryPreviewCache::HistoryPreviewCache(QSize pixels, QObject* parent) : QObject(parent), m_pixels(pixels) {
    // A process-wide setting, so it is raised here on the UI thread, not by the workers.
    if (QImageReader::allocationLimit() < kAllocationLimitMiB) {
        QImageReader::setAllocationLimit(kAllocationLimitMiB);
    }
}

HistoryPreviewCache::~HistoryPreviewCache() = default;

HistoryPreviewCache::Key HistoryPreviewCache::keyFor(const QString& path) {
    const QFileInfo info(path);
    return Key{path, info.lastModified(), info.size()};
}

std::optional<HistoryPreview> HistoryPreviewCache::thumbnail(const QString& path) {
    const Key key = keyFor(path);
    if (const auto it = m_done.constFind(key); it != m_done.constEnd()) {
        return *it;
    }
    if (m_pending.contains(path)) {
        return std::nullopt;
    }
    m_pending.insert(path);
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, key]() {
        m_done.insert(key, HistoryPreview{watcher->result()});
        m_pending.remove(key.path);
        watcher->deleteLater();
        emit ready(key.path);
    });
    watcher->setFuture(QtConcurrent::run([path, box = m_pixels]() { return decode(path, box); }));
    return std::nullopt;
}

QImage HistoryPreviewCache::decode(const QString& path, QSize box) {
    // The shared decoder (AVIF included) gives an image covering the box; the history
    // shows it whole, fitted inside.
    QImage image = thumbnails::decodeThumbnail(path, box);
    if (image.isNull()) {
        return {};
    }
    if (image.width() > box.width() || image.height() > box.height()) {
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

const Provider<HistoryPreviewCache> historyThumbnailsProvider{
    "historyThumbnailsProvider", [](ProviderContainer&) {
        // Twice the 48-unit box, so previews stay sharp on high-density screens.
        return std::make_unique<HistoryPreviewCache>(QSize(96, 96));
    }};

}  // namespace app
