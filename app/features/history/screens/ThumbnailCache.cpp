#include "features/history/screens/ThumbnailCache.hpp"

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

ThumbnailCache::ThumbnailCache(QSize pixels, QObject* parent) : QObject(parent), m_pixels(pixels) {
    // A process-wide setting, so it is raised here on the UI thread, not by the workers.
    if (QImageReader::allocationLimit() < kAllocationLimitMiB) {
        QImageReader::setAllocationLimit(kAllocationLimitMiB);
    }
}

ThumbnailCache::~ThumbnailCache() = default;

ThumbnailCache::Key ThumbnailCache::keyFor(const QString& path) {
    const QFileInfo info(path);
    return Key{path, info.lastModified(), info.size()};
}

std::optional<Thumbnail> ThumbnailCache::thumbnail(const QString& path) {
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
        m_done.insert(key, Thumbnail{watcher->result()});
        m_pending.remove(key.path);
        watcher->deleteLater();
        emit ready(key.path);
    });
    watcher->setFuture(QtConcurrent::run([path, box = m_pixels]() { return decode(path, box); }));
    return std::nullopt;
}

QImage ThumbnailCache::decode(const QString& path, QSize box) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid() && (size.width() > box.width() || size.height() > box.height())) {
        // Readers that can decode scaled (JPEG) save most of the work.
        if (reader.transformation() & QImageIOHandler::TransformationRotate90) {
            size.transpose();
        }
        const QSize fitted = size.scaled(box, Qt::KeepAspectRatio);
        reader.setScaledSize((reader.transformation() & QImageIOHandler::TransformationRotate90) ? fitted.transposed()
                                                                                                 : fitted);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    if (image.width() > box.width() || image.height() > box.height()) {
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

const Provider<ThumbnailCache> historyThumbnailsProvider{
    "historyThumbnailsProvider", [](ProviderContainer&) {
        // Twice the 48-unit box, so previews stay sharp on high-density screens.
        return std::make_unique<ThumbnailCache>(QSize(96, 96));
    }};

}  // namespace app
