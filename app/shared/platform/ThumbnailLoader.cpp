/*
 * Makes scaled previews and caches them per path and size. load answers from m_cache when it can.
 * Otherwise it runs decode through runInBackground and, once that finishes, stores a non-null
 * result if the loader still exists. decode sends AVIF, HEIC and HEIF files, judged by extension,
 * to libheif and all others to QImageReader. Null results are never cached, so an unreadable file
 * is decoded again on each load.
 */
#include "shared/platform/ThumbnailLoader.hpp"

#include "core/async/Tasks.hpp"

#include <QFile>
#include <QImageReader>
#include <QPointer>

#include <libheif/heif.h>

#include <memory>

namespace app {

namespace {

// The size goes first: 48x48 and "/a.png" give "48x48:/a.png", so each size of one file gets its
// own entry.
QString cacheKey(const QString& path, QSize size) {
    return QStringLiteral("%1x%2:").arg(size.width()).arg(size.height()) + path;
}

// Decided by extension only, in any case: "X.HEIC" matches, while HEIC data named ".jpg" goes to
// Qt.
bool isHeifFamily(const QString& path) {
    const QString lower = path.toLower();
    return lower.endsWith(QLatin1String(".avif")) || lower.endsWith(QLatin1String(".heic")) ||
           lower.endsWith(QLatin1String(".heif"));
}

// The primary image through libheif, as RGBA, then scaled.
QImage decodeHeif(const QString& path, QSize size) {
    // Each libheif object sits in a unique_ptr with its release function, so every early return
    // frees whatever was made so far.
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), &heif_context_free);
    if (!context || heif_context_read_from_file(context.get(), QFile::encodeName(path).constData(), nullptr).code !=
                        heif_error_Ok) {
        return {};
    }
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) {
        return {};
    }
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(rawHandle, &heif_image_handle_release);
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    // Refuse what would not fit the decoding limit before decoding allocates.
    if (width <= 0 || height <= 0 || qint64(width) * height * 4 > (qint64(512) << 20)) {
        return {};
    }
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok) {
        return {};
    }
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, &heif_image_release);
    int stride = 0;
    // stride is libheif's row length in bytes, which may exceed width x 4.
    const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!pixels) {
        return {};
    }
    // This QImage wraps libheif's buffer without owning it; the buffer is released when image goes
    // out of scope at return.
    const QImage view(pixels, width, height, stride, QImage::Format_RGBA8888);
    return view.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);  // a deep copy
}

}  // namespace

const Provider<ThumbnailLoader> thumbnailLoaderProvider{
    "thumbnailLoaderProvider", [](ProviderContainer&) { return std::make_unique<ThumbnailLoader>(); }};

// Static and touches no member, which is what lets load run it apart from the object.
QImage ThumbnailLoader::decode(const QString& path, QSize size) {
    if (isHeifFamily(path)) {
        return decodeHeif(path, size);
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // An invalid size, from an unread header, leaves the reader at full resolution.
    const QSize full = reader.size();
    if (full.isValid()) {
        // Example: 4000x3000 into 48x48 gives 48x36. 10000x10 would round to 48x0, and expandedTo
        // lifts it to 48x1.
        reader.setScaledSize(full.scaled(size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    return reader.read();
}

// A miss returns a default, null QImage and adds nothing to the cache.
QImage ThumbnailLoader::cached(const QString& path, QSize size) const {
    return m_cache.value(cacheKey(path, size));
}

QCoro::Task<QImage> ThumbnailLoader::load(QString path, QSize size) {
    const QString key = cacheKey(path, size);
    // A hit returns without suspending.
    if (const auto it = m_cache.constFind(key); it != m_cache.constEnd()) {
        co_return *it;
    }
    // The loader may be destroyed while decode runs; self turns null then, and the cache is left
    // alone.
    QPointer<ThumbnailLoader> self = this;
    // Captures copies of path and size, never this.
    auto work = [path, size] { return decode(path, size); };
    QImage image = co_await runInBackground(std::move(work));
    // Two loads of one key that both miss each decode; the later insert replaces the earlier one.
    if (self && !image.isNull()) {
        self->m_cache.insert(key, image);
    }
    co_return image;
}

}  // namespace app
