#pragma once

#include "core/state/Provider.hpp"

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>

namespace app {

/// Previews of image files, decoded on worker threads and kept per file: its path,
/// modification time and size, so a file written again under the same name is decoded
/// again. The UI thread asks with `lookup`; the first ask starts a decode, the latest asks
/// are served first (the rows on screen now), and `thumbnailReady` tells when a preview
/// is in. At most `maxBytes` of previews are kept; the least recently asked go first.
class ThumbnailCache final : public QObject {
    Q_OBJECT
public:
    enum class Status { loading, ready, failed };

    /// How a preview meets `size`: a square tile cut from the middle of the picture, or
    /// the whole picture fitted inside the box. Neither enlarges a smaller picture.
    enum class Shape { tile, wholePicture };

    struct Lookup {
        Status status = Status::loading;
        /// Set when ready: at most `size` pixels.
        QImage image;
    };

    /// Previews of `size` device pixels.
    explicit ThumbnailCache(QSize size, Shape shape = Shape::tile, qint64 maxBytes = 64ll * 1024 * 1024,
                            QObject* parent = nullptr);
    /// Waits for the decodes under way; the queued ones are dropped.
    ~ThumbnailCache() override;

    QSize size() const { return m_size; }
    Shape shape() const { return m_shape; }

    /// The preview of `path`; starts decoding it when it is neither kept nor under way.
    Lookup lookup(const QString& path);

    /// Decodes started and not yet delivered.
    int pendingCount() const { return static_cast<int>(m_pending.size()); }

    /// What a worker makes of `path`, on the calling thread: a null image when it cannot
    /// be decoded.
    static QImage makePreview(const QString& path, QSize size, Shape shape);

signals:
    void thumbnailReady(const QString& path);

private:
    void deliver(const QString& key, const QString& path, const QImage& image);

    QSize m_size;
    Shape m_shape;
    QCache<QString, QImage> m_images;
    QSet<QString> m_pending;
    QThreadPool m_pool;
    int m_nextPriority = 0;
};

/// The Compress queue's previews: 40-pixel tiles at the screen's pixel density, kept
/// across screen switches.
extern const Provider<ThumbnailCache> thumbnailCacheProvider;

/// The History rows' previews: whole pictures in the 48-unit box, at least twice its
/// pixels so they stay sharp on high-density screens.
extern const Provider<ThumbnailCache> historyThumbnailCacheProvider;

}  // namespace app
