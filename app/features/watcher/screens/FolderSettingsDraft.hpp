#pragma once

#include "features/settings/models/CompressionPreset.hpp"
#include "features/watcher/models/WatchedFolder.hpp"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace app {

/// One format chip of the folder settings: its label and the format it stands for.
struct FormatChoice {
    const char* label;
    const char* format;
};

/// The chips in the order they are shown.
inline constexpr std::array<FormatChoice, 4> kFormatChoices{{
    {"WEBP", "webp"},
    {"AVIF", "avif"},
    {"JPEG", "jpeg"},
    {"PNG", "png"},
}};

/// The working values of the folder settings dialog, taken from the folder as it was
/// when the dialog opened, and the record a save makes of them.
class FolderSettingsDraft {
public:
    explicit FolderSettingsDraft(WatchedFolder folder);

    std::optional<CompressionPreset> presetOverride;
    bool autoConvertOverride = false;
    /// In the order the formats were chosen.
    QStringList targetFormatsOverride;
    std::optional<QString> outputDirectoryOverride;

    const WatchedFolder& folder() const { return m_folder; }

    bool isSelected(const QString& format) const { return targetFormatsOverride.contains(format); }
    /// Selecting appends a format not yet chosen; deselecting removes it.
    void toggleFormat(const QString& format, bool selected);

    /// False while conversion is overridden with no format chosen: every later file of the
    /// folder would fail.
    bool canSave() const;
    /// Shown under the chips while saving is refused.
    std::optional<QString> saveHint() const;

    /// A new record: the folder as it was when the dialog opened, with its four overrides
    /// replaced by the working values (none clears an override; an empty format list is
    /// none).
    WatchedFolder saved() const;

private:
    WatchedFolder m_folder;
};

}  // namespace app
