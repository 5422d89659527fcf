/*
 * Holds the dialog's editable override values and checks whether they can be saved. The values are
 * seeded from the folder, with unset conversion read as off and unset formats as an empty list.
 * saved builds the record to store from these values.
 */
#include "features/watcher/screens/FolderSettingsDraft.hpp"

#include <utility>

namespace app {

FolderSettingsDraft::FolderSettingsDraft(WatchedFolder folder)
    : presetOverride(folder.presetOverride()),
      autoConvertOverride(folder.autoConvertOverride().value_or(false)),
      targetFormatsOverride(folder.targetFormatsOverride().value_or(QStringList{})),
      outputDirectoryOverride(folder.outputDirectoryOverride()),
      m_folder(std::move(folder)) {}

void FolderSettingsDraft::toggleFormat(const QString& format, bool selected) {
    if (selected) {
        // Only absent formats are appended, which keeps the list free of duplicates and in pick
        // order; picking webp then png gives [webp, png].
        if (!targetFormatsOverride.contains(format)) {
            targetFormatsOverride.append(format);
        }
    } else {
        targetFormatsOverride.removeAll(format);
    }
}

bool FolderSettingsDraft::canSave() const {
    // With conversion off the draft can always be saved; with conversion on it needs at least one
    // format.
    return !autoConvertOverride || !targetFormatsOverride.isEmpty();
}

std::optional<QString> FolderSettingsDraft::saveHint() const {
    if (canSave()) {
        return std::nullopt;
    }
    return QStringLiteral("Choose at least one format to convert to.");
}

// The id, path, recursion, enabled flag, quality override and progress counters come from the
// folder as it was when the dialog opened.
WatchedFolder FolderSettingsDraft::saved() const {
    // Built anew: copyWith keeps a field given as none, so it could not clear an override.
    return WatchedFolder(m_folder.id(), m_folder.path(), m_folder.isRecursive(), m_folder.isEnabled(),
                         m_folder.qualityOverride(), presetOverride, autoConvertOverride,
                         targetFormatsOverride.isEmpty() ? std::nullopt
                                                         : std::optional<QStringList>(targetFormatsOverride),
                         outputDirectoryOverride, m_folder.totalFiles(), m_folder.processedFiles());
}

}  // namespace app
