#pragma once

#include "features/settings/models/CompressionPreset.hpp"
#include "features/watcher/models/WatchedFolder.hpp"

#include <QString>

#include <optional>

namespace app {

/// The texts and visible states of the watch-folders screen, without widgets.
class WatchFolderTexts {
public:
    WatchFolderTexts() = delete;

    /// "Web Optimized", "Balanced" or "Maximum Compression".
    static QString presetLabel(CompressionPreset preset);
    /// The line under a folder's path: only the preset override is told.
    static QString overrideSummary(const WatchedFolder& folder);
    /// The counters show only for an enabled folder that has counted files.
    static bool showsProgress(const WatchedFolder& folder);
    /// Processed first, then total: "3/10".
    static QString progressText(const WatchedFolder& folder);
    /// How full the bar is, in thousandths (0-1000).
    static int progressPermille(const WatchedFolder& folder);
    /// What the dialog's "Output Destination" box shows for a working output folder.
    static QString outputDestinationText(const std::optional<QString>& folder);
};

}  // namespace app
