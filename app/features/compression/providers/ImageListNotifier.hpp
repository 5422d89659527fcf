#pragma once

#include "core/state/StateHolder.hpp"
#include "features/compression/models/ImageItem.hpp"

#include <QList>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace app {

class ProviderContainer;

/// Owns the queue: the files and folders the next compression run works through.
class ImageListNotifier final : public StateHolder<QList<ImageItem>> {
public:
    explicit ImageListNotifier(ProviderContainer& container);

    /// Queues the accepted files and, for each folder, one folder item with the images
    /// found below it; paths already queued at the top level are left out. Completes once
    /// every path was examined and the list replaced. A file given directly whose size
    /// cannot be read ends the call with that error, adding nothing.
    QCoro::Task<void> addImages(QStringList paths);

    /// Replaces the entry with this path, also inside folders.
    void updateImageByPath(const QString& path, const ImageItem& item);
    /// Drops the top-level entry at `index`; an index outside the list changes nothing.
    void removeImage(qsizetype index);
    void clearAll();

private:
    ProviderContainer& m_container;
};

}  // namespace app
