#pragma once

#include "core/state/Provider.hpp"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

namespace app {

/// Decodes a preview of an image file off the UI thread, at most `size` (aspect kept), and
/// keeps it: PNG, JPEG, WebP through Qt's image reader, AVIF and HEIC through libheif
/// (Qt cannot read them here). A file that cannot be read gives a null image.
///
///     QImage preview = co_await container.get(thumbnailLoaderProvider).load(path, {48, 48});
class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    QCoro::Task<QImage> load(QString path, QSize size);

    /// The cached preview, if one was made already (null otherwise).
    QImage cached(const QString& path, QSize size) const;

    /// Decodes now, on the calling thread (what load() runs in the background).
    static QImage decode(const QString& path, QSize size);

private:
    QHash<QString, QImage> m_cache;
};

extern const Provider<ThumbnailLoader> thumbnailLoaderProvider;

}  // namespace app
