#pragma once

#include "features/settings/models/AppSettings.hpp"
#include "features/watcher/models/WatchedFolder.hpp"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace app {

class ProviderContainer;

/// The work on one image found in a watched folder, apart from the list it belongs to:
/// waits until the file stops growing, then compresses it into the folder's destination
/// with the folder's overrides over the settings. Stops after any wait once it is gone.
class WatchedFileCompressor {
public:
    explicit WatchedFileCompressor(ProviderContainer& container);

    WatchedFileCompressor(const WatchedFileCompressor&) = delete;
    WatchedFileCompressor& operator=(const WatchedFileCompressor&) = delete;

    /// Where the images of `folder` go: a folder named like it below its own output
    /// folder, else below the settings' one, else below the default one.
    QCoro::Task<QString> destinationOf(WatchedFolder folder, AppSettings settings);
    /// Whether `destination` holds an output named like `image` already.
    static bool hasOutput(const QString& destination, const QString& image);

    /// Compresses the image at `path`, found in `folder`, with `settings` as they were
    /// when it was found. True once its run has ended (the run may have failed the
    /// item); false when its output was there already, when it could not be done (a line
    /// says why) or when this went meanwhile.
    QCoro::Task<bool> compress(QString path, WatchedFolder folder, AppSettings settings);

private:
    ProviderContainer& m_container;
    // Waits resume through this object, so none resumes after it is gone.
    QObject m_context;
};

}  // namespace app
