#pragma once

#include "core/state/Provider.hpp"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

#include <optional>

namespace app {

/// One decoded preview: an image that fits the box, or none when the file could not be
/// decoded.
struct HistoryPreview {
    QImage image;
    bool decoded() const { return !image.isNull(); }
};

/// Decodes previews off the UI thread at thumbnail size and keeps them, keyed by path,
/// modification time and size, so a rebuilt screen shows them at once and a replaced
/// file is decoded again.
class HistoryPreviewCache : public QObject {
    Q_OBJECT

public:
    /// `pixels`: the box in device pixels that previews are scaled down to fit.
    explicit HistoryPreviewCache(QSize pixels, QObject* parent = nullptr);
    ~HistoryPreviewCache() override;

    /// The preview of `path` when it has been decoded; otherwise starts decoding it (once)
    /// and returns none; `ready` follows.
    std::optional<HistoryPreview> thumbnail(const QString& path);

    /// Decodes `path` scaled down to fit `box`, proportions kept, never enlarged. A null
    /// image when the file cannot be read or decoded.
    static QImage decode(const QString& path, QSize box);

signals:
    void ready(const QString& path);

private:
    struct Key {
        QString path;
        QDateTime modified;
        qint64 size = 0;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) { return qHashMulti(seed, key.path, key.modified, key.size); }
    static Key keyFor(const QString& path);

    QSize m_pixels;
    QHash<Key, HistoryPreview> m_done;
    QSet<QString> m_pending;
};

/// The previews of the history rows, kept for the life of the container.
extern const Provider<HistoryPreviewCache> historyThumbnailsProvider;

}  // namespace app
