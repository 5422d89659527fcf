#pragma once

#include "features/settings/models/CompressionPreset.hpp"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

struct WatchedFolderChanges;

/// One watched folder; immutable. The two counters belong to the current run and are
/// never stored.
class WatchedFolder {
public:
    WatchedFolder(QString id, QString path, bool isRecursive = false, bool isEnabled = true,
                  std::optional<int> qualityOverride = std::nullopt,
                  std::optional<CompressionPreset> presetOverride = std::nullopt,
                  std::optional<bool> autoConvertOverride = std::nullopt,
                  std::optional<QStringList> targetFormatsOverride = std::nullopt,
                  std::optional<QString> outputDirectoryOverride = std::nullopt, int totalFiles = 0,
                  int processedFiles = 0);

    /// A new enabled, flat folder with a fresh version-4 UUID and no overrides.
    static WatchedFolder create(const QString& path);
    /// Reads one stored object. Throws std::invalid_argument for a value of the wrong
    /// type, a missing `id` or `path`, or a preset index outside 0-2.
    static WatchedFolder fromJson(const nlohmann::ordered_json& json);
    /// The nine stored keys in their fixed order, absent values as null, the preset as
    /// its index.
    nlohmann::ordered_json toJson() const;

    const QString& id() const { return m_id; }
    const QString& path() const { return m_path; }
    bool isRecursive() const { return m_isRecursive; }
    bool isEnabled() const { return m_isEnabled; }
    const std::optional<int>& qualityOverride() const { return m_qualityOverride; }
    const std::optional<CompressionPreset>& presetOverride() const { return m_presetOverride; }
    const std::optional<bool>& autoConvertOverride() const { return m_autoConvertOverride; }
    const std::optional<QStringList>& targetFormatsOverride() const { return m_targetFormatsOverride; }
    const std::optional<QString>& outputDirectoryOverride() const { return m_outputDirectoryOverride; }
    int totalFiles() const { return m_totalFiles; }
    int processedFiles() const { return m_processedFiles; }

    /// A copy with the given fields replaced (an absent one keeps its value, so an
    /// override cannot be cleared here); id, path, recursion and quality always stay.
    WatchedFolder copyWith(const WatchedFolderChanges& changes) const;

    bool operator==(const WatchedFolder&) const = default;

private:
    QString m_id;
    QString m_path;
    bool m_isRecursive;
    bool m_isEnabled;
    std::optional<int> m_qualityOverride;
    std::optional<CompressionPreset> m_presetOverride;
    std::optional<bool> m_autoConvertOverride;
    std::optional<QStringList> m_targetFormatsOverride;
    std::optional<QString> m_outputDirectoryOverride;
    int m_totalFiles;
    int m_processedFiles;
};

/// The arguments of WatchedFolder::copyWith: `folder.copyWith({.isEnabled = false})`.
struct WatchedFolderChanges {
    std::optional<bool> isEnabled = std::nullopt;
    std::optional<CompressionPreset> presetOverride = std::nullopt;
    std::optional<bool> autoConvertOverride = std::nullopt;
    std::optional<QStringList> targetFormatsOverride = std::nullopt;
    std::optional<QString> outputDirectoryOverride = std::nullopt;
    std::optional<int> totalFiles = std::nullopt;
    std::optional<int> processedFiles = std::nullopt;
};

}  // namespace app
