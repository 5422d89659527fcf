#pragma once

#include "core/state/Provider.hpp"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

namespace app {

/// Square previews of image files, decoded on worker threads and kept per path. The UI
/// thread asks with `lookup`; the first ask starts a decode, the latest asks are served
/// first (the rows on screen now), and `thumbnailReady` tells when a preview is in.
class ThumbnailCache final : public QObject {
    Q_OBJECT
public:
    enum class Status { loading, ready, failed };

    struct Lookup {
        Status status = Status::loading;
        /// Set when ready: `size` pixels, or smaller for a smaller image.
        QImage image;
    };

    /// Previews of `size` device pixels; at most `maxBytes` of them are kept.
    explicit ThumbnailCache(QSize size, qint64 maxBytes = 64ll * 1024 * 1024, QObject* parent = nullptr);
    /// Waits for the decodes under way; the queued ones are dropped.
    ~ThumbnailCache() override;

    QSize size() const { return m_size; }

    /// The preview of `path`; starts decoding it when it is neither kept nor under way.
    Lookup lookup(const QString& path);

    /// Decodes started and not yet delivered.
    int pendingCount() const { return static_cast<int>(m_pending.size()); }

signals:
    void thumbnailReady(const QString& path);

private:
    void deliver(const QString& path, const QImage& image);

    QSize m_size;
    QCache<QString, QImage> m_images;
    QHash<QString, bool> m_pending;
    QThreadPool m_pool;
    int m_nextPriority = 0;
};

/// The application's previews: 40-pixel tiles at the screen's pixel density, kept across
/// screen switches.
extern const Provider<ThumbnailCache> thumbnailCacheProvider;

}  // namespace app
