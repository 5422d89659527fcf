#pragma once

#include "features/watcher/models/WatchedFolder.hpp"

#include <QString>

namespace app {

/// One image file to handle, with its folder as it was when the watch or the scan that
/// found it started.
struct FileEvent {
    QString path;
    WatchedFolder folder;
};

}  // namespace app
