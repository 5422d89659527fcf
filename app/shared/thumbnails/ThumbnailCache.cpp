#include "shared/thumbnails/ThumbnailCache.hpp"

#include "shared/thumbnails/ThumbnailDecoder.hpp"

#include <QGuiApplication>
#include <QMetaObject>
#include <QRunnable>
#include <QThread>

#include <algorithm>
#include <limits>

namespace app {
namespace {

// The middle of the preview, so every tile is filled alike.
QImage cropToSquare(const QImage& image, QSize size) {
    if (image.width() <= size.width() && image.height() <= size.height()) {
        return image;
    }
    const int width = std::min(image.width(), size.width());
    const int height = std::min(image.height(), size.height());
    return image.copy((image.width() - width) / 2, (image.height() - height) / 2, width, height);
}

}  // namespace

ThumbnailCache::ThumbnailCache(QSize size, qint64 maxBytes, QObject* parent)
    : QObject(parent), m_size(size), m_images(std::max<qint64>(1, maxBytes)) {
    // Previews must not crowd out the engines of a run: a few threads are plenty for
    // 40-pixel tiles.
    m_pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
}

ThumbnailCache::~ThumbnailCache() {
    m_pool.clear();
    m_pool.waitForDone();
}

ThumbnailCache::Lookup ThumbnailCache::lookup(const QString& path) {
    if (const QImage* image = m_images.object(path)) {
        return image->isNull() ? Lookup{Status::failed, {}} : Lookup{Status::ready, *image};
    }
    if (!m_pending.contains(path)) {
        m_pending.insert(path, true);
        const QSize size = m_size;
        if (m_nextPriority == std::numeric_limits<int>::max()) {
            m_nextPriority = 0;
        }
        // Delivery is queued to this object; the destructor waits for running decodes,
        // and a delivery still queued then is dropped with the object.
        m_pool.start(QRunnable::create([this, path, size] {
                         QImage image = cropToSquare(thumbnails::decodeThumbnail(path, size), size);
                         QMetaObject::invokeMethod(
                             this, [this, path, image = std::move(image)] { deliver(path, image); },
                             Qt::QueuedConnection);
                     }),
                     ++m_nextPriority);
    }
    return {};
}

void ThumbnailCache::deliver(const QString& path, const QImage& image) {
    m_pending.remove(path);
    const qint64 cost = image.isNull() ? 1 : std::max<qint64>(1, image.sizeInBytes());
    m_images.insert(path, new QImage(image), cost);
    emit thumbnailReady(path);
}

const Provider<ThumbnailCache> thumbnailCacheProvider{"thumbnailCacheProvider", [](ProviderContainer&) {
    const qreal density = qApp ? qApp->devicePixelRatio() : 1.0;
    const int side = qRound(40 * std::max<qreal>(1.0, density));
    return std::make_unique<ThumbnailCache>(QSize(side, side));
}};

}  // namespace app
