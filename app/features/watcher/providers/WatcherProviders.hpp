#pragma once

#include "core/state/ProviderContainer.hpp"
#include "features/watcher/providers/WatchedFoldersNotifier.hpp"
#include "features/watcher/services/FolderWatcherService.hpp"

namespace app {

/// The watched-folders holder; its first use loads the folders and starts watching.
extern const Provider<WatchedFoldersNotifier> watcherProvider;

}  // namespace app
