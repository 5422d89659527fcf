#pragma once

#include "features/watcher/models/WatchedFolder.hpp"

#include <QList>

#include <optional>

namespace app {

struct WatchedFoldersStateChanges;

/// The watched folders in the order they were added, and whether the application starts
/// at login; immutable.
struct WatchedFoldersState {
    QList<WatchedFolder> folders;
    bool isAutoStartEnabled = false;

    WatchedFoldersState copyWith(const WatchedFoldersStateChanges& changes) const;

    bool operator==(const WatchedFoldersState&) const = default;
};

struct WatchedFoldersStateChanges {
    std::optional<QList<WatchedFolder>> folders = std::nullopt;
    std::optional<bool> isAutoStartEnabled = std::nullopt;
};

inline WatchedFoldersState WatchedFoldersState::copyWith(const WatchedFoldersStateChanges& changes) const {
    return {changes.folders.value_or(folders), changes.isAutoStartEnabled.value_or(isAutoStartEnabled)};
}

}  // namespace app
