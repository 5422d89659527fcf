#pragma once

#include "features/settings/models/CompressionPreset.hpp"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

struct AppSettingsChanges;

/// The user's settings; immutable. Stored as one JSON object under `app_settings`.
class AppSettings {
public:
    /// A fresh record: quality 70, `balanced`, the default output folder, analytics and
    /// automatic conversion on, target formats "auto".
    AppSettings() = default;
    AppSettings(int quality, CompressionPreset preset, QString outputFolder, bool replaceOriginal,
                bool analyticsEnabled, bool autoStartCompression, QStringList targetFormats);

    /// Reads a stored object key by key: a key that is absent, null or of another type
    /// takes its stored-record default (quality 80 there), the others keep their values.
    /// Throws std::invalid_argument when `json` is not an object.
    static AppSettings fromJson(const nlohmann::ordered_json& json);
    /// All seven keys, in their fixed order.
    nlohmann::ordered_json toJson() const;

    int quality() const { return m_quality; }
    CompressionPreset preset() const { return m_preset; }
    /// Empty for the default output folder.
    const QString& outputFolder() const { return m_outputFolder; }
    bool replaceOriginal() const { return m_replaceOriginal; }
    bool analyticsEnabled() const { return m_analyticsEnabled; }
    bool autoStartCompression() const { return m_autoStartCompression; }
    const QStringList& targetFormats() const { return m_targetFormats; }

    /// A copy with the given fields replaced; `replaceOriginal` is always kept.
    AppSettings copyWith(const AppSettingsChanges& changes) const;

    bool operator==(const AppSettings&) const = default;

private:
    int m_quality = 70;
    CompressionPreset m_preset = CompressionPreset::balanced;
    QString m_outputFolder;
    bool m_replaceOriginal = false;
    bool m_analyticsEnabled = true;
    bool m_autoStartCompression = true;
    QStringList m_targetFormats{QStringLiteral("auto")};
};

/// The arguments of AppSettings::copyWith: `settings.copyWith({.quality = 60})`.
struct AppSettingsChanges {
    std::optional<int> quality = std::nullopt;
    std::optional<CompressionPreset> preset = std::nullopt;
    std::optional<QString> outputFolder = std::nullopt;
    std::optional<bool> analyticsEnabled = std::nullopt;
    std::optional<bool> autoStartCompression = std::nullopt;
    std::optional<QStringList> targetFormats = std::nullopt;
};

}  // namespace app
