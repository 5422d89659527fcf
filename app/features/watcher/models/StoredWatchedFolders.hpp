#pragma once

#include "features/watcher/models/WatchedFolder.hpp"

#include <QList>
#include <QStringList>

namespace app {

/// The stored list of watched folders: one JSON text per folder. A text that cannot be
/// read is skipped with a line and kept as it was, so that writing the list again does
/// not lose it (it may be from a newer version, or mended by hand).
struct StoredWatchedFolders {
    QList<WatchedFolder> folders;
    QStringList unreadable;

    static StoredWatchedFolders read(const QStringList& texts);
    /// The texts to store for `folders`, the unreadable ones after them.
    QStringList texts(const QList<WatchedFolder>& current) const;
};

}  // namespace app
