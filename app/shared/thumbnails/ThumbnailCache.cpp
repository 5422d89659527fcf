#include "shared/thumbnails/ThumbnailCache.hpp"

#include "shared/thumbnails/ThumbnailDecoder.hpp"

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMetaObject>
#include <QRunnable>
#include <QThread>

#include <algorithm>
#include <limits>

namespace app {
namespace {

// Room for a large photo's pixels; Qt's own default refuses most camera images.
constexpr int kAllocationLimitMiB = 512;

// The middle of the preview, so every tile is filled alike.
QImage cropToSquare(const QImage& image, QSize size) {
    if (image.width() <= size.width() && image.height() <= size.height()) {
        return image;
    }
    const int width = std::min(image.width(), size.width());
    const int height = std::min(image.height(), size.height());
    return image.copy((image.width() - width) / 2, (image.height() - height) / 2, width, height);
}

QImage fitInside(const QImage& image, QSize size) {
    if (image.width() <= size.width() && image.height() <= size.height()) {
        return image;
    }
    return image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// A file written again under the same name has another time or size, so another key.
QString keyFor(const QString& path) {
    const QFileInfo info(path);
    return QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char(':') +
           QString::number(info.size()) + QLatin1Char(':') + path;
}

int deviceSide(int units, qreal minimumDensity) {
    const qreal density = qApp ? qApp->devicePixelRatio() : 1.0;
    return qRound(units * std::max(minimumDensity, density));
}

}  // namespace

ThumbnailCache::ThumbnailCache(QSize size, Shape shape, qint64 maxBytes, QObject* parent)
    : QObject(parent), m_size(size), m_shape(shape), m_images(std::max<qint64>(1, maxBytes)) {
    // Previews must not crowd out the engines of a run: a few threads are plenty for
    // row-sized pictures.
    m_pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
    // A process-wide setting, so it is raised here on the UI thread, not by the workers.
    if (QImageReader::allocationLimit() < kAllocationLimitMiB) {
        QImageReader::setAllocationLimit(kAllocationLimitMiB);
    }
}

ThumbnailCache::~ThumbnailCache() {
    m_pool.clear();
    m_pool.waitForDone();
}

QImage ThumbnailCache::makePreview(const QString& path, QSize size, Shape shape) {
    const QImage decoded = thumbnails::decodeThumbnail(path, size);
    return shape == Shape::tile ? cropToSquare(decoded, size) : fitInside(decoded, size);
}

ThumbnailCache::Lookup ThumbnailCache::lookup(const QString& path) {
    const QString key = keyFor(path);
    if (const QImage* image = m_images.object(key)) {
        return image->isNull() ? Lookup{Status::failed, {}} : Lookup{Status::ready, *image};
    }
    if (!m_pending.contains(key)) {
        m_pending.insert(key);
        const QSize size = m_size;
        const Shape shape = m_shape;
        if (m_nextPriority == std::numeric_limits<int>::max()) {
            m_nextPriority = 0;
        }
        // Delivery is queued to this object; the destructor waits for running decodes,
        // and a delivery still queued then is dropped with the object.
        m_pool.start(QRunnable::create([this, key, path, size, shape] {
                         QImage image = makePreview(path, size, shape);
                         QMetaObject::invokeMethod(
                             this, [this, key, path, image = std::move(image)] { deliver(key, path, image); },
                             Qt::QueuedConnection);
                     }),
                     ++m_nextPriority);
    }
    return {};
}

void ThumbnailCache::deliver(const QString& key, const QString& path, const QImage& image) {
    m_pending.remove(key);
    const qint64 cost = image.isNull() ? 1 : std::max<qint64>(1, image.sizeInBytes());
    m_images.insert(key, new QImage(image), cost);
    emit thumbnailReady(path);
}

const Provider<ThumbnailCache> thumbnailCacheProvider{"thumbnailCacheProvider", [](ProviderContainer&) {
    const int side = deviceSide(40, 1.0);
    return std::make_unique<ThumbnailCache>(QSize(side, side), ThumbnailCache::Shape::tile);
}};

const Provider<ThumbnailCache> historyThumbnailCacheProvider{
    "historyThumbnailCacheProvider", [](ProviderContainer&) {
        const int side = deviceSide(48, 2.0);
        return std::make_unique<ThumbnailCache>(QSize(side, side), ThumbnailCache::Shape::wholePicture);
    }};

}  // namespace app
