#pragma once

#include "core/state/ProviderContainer.hpp"
#include "features/compression/services/CompressionService.hpp"

#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace app {

/// The queue run that "Compress Images" starts: the pending and failed files of the queue
/// through the service, with the run's flags, progress and history entries.
class QueueCompression {
public:
    explicit QueueCompression(ProviderContainer& container) : m_container(container) {}

    /// Completes when the run is over. A failure while settling the output folder or
    /// during the run is passed on after the flags were reset.
    QCoro::Task<void> compressQueue();

    QCoro::Task<void> operator()() { return compressQueue(); }

private:
    ProviderContainer& m_container;
    // A run checks it after every wait: the container may be gone by then.
    QObject m_context;
};

/// Sub-folder of the output folder for every file below the queue's folder entries: the
/// folder's name, and for nested folders the names joined with "/".
QHash<QString, QString> relativeOutputFolders(const QList<ImageItem>& queue);

extern const Provider<CompressionService> compressionServiceProvider;
extern const Provider<QueueCompression> compressImagesProvider;

}  // namespace app
