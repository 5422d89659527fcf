/*
 * Static helpers that turn a WatchedFolder or preset into the strings and progress values the
 * watch-folder rows and dialog display, with no widget state of their own.
 */
#include "features/watcher/screens/WatchFolderTexts.hpp"

#include <algorithm>

namespace app {

QString WatchFolderTexts::presetLabel(CompressionPreset preset) {
    switch (preset) {
    case CompressionPreset::web:
        return QStringLiteral("Web Optimized");
    case CompressionPreset::balanced:
        return QStringLiteral("Balanced");
    case CompressionPreset::max:
        return QStringLiteral("Maximum Compression");
    }
    // Reached only for a value outside the three listed enumerators; it then falls back to the
    // balanced label.
    return QStringLiteral("Balanced");
}

QString WatchFolderTexts::overrideSummary(const WatchedFolder& folder) {
    if (!folder.presetOverride()) {
        return QStringLiteral("Using Global Settings");
    }
    return QStringLiteral("Override: ") + presetLabel(*folder.presetOverride());
}

bool WatchFolderTexts::showsProgress(const WatchedFolder& folder) {
    return folder.isEnabled() && folder.totalFiles() > 0;
}

QString WatchFolderTexts::progressText(const WatchedFolder& folder) {
    return QStringLiteral("%1/%2").arg(folder.processedFiles()).arg(folder.totalFiles());
}

int WatchFolderTexts::progressPermille(const WatchedFolder& folder) {
    // A zero or negative total gives an empty bar instead of dividing by zero.
    if (folder.totalFiles() <= 0) {
        return 0;
    }
    // Live events raise both counters on their own, so processed can pass total for a while.
    const qint64 permille = qint64{folder.processedFiles()} * 1000 / folder.totalFiles();
    return static_cast<int>(std::clamp<qint64>(permille, 0, 1000));
}

QString WatchFolderTexts::outputDestinationText(const std::optional<QString>& folder) {
    return folder ? *folder : QStringLiteral("Use Global Output Folder");
}

}  // namespace app
