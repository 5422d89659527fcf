/*
 * Converts the settings record to and from a JSON object and builds changed copies. fromJson
 * checks each key on its own through present and readBool, so one damaged value resets only that
 * field. toJson writes every field back under the same key names that fromJson reads.
 */
#include "features/settings/models/AppSettings.hpp"

#include "core/util/JsonValues.hpp"

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace app {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kStoredQualityDefault = 80;

// Treats an explicit JSON null the same as a missing key and returns nullptr for both.
const Json* present(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

bool readBool(const Json& object, const char* key, bool fallback) {
    const Json* value = present(object, key);
    // A value of any other JSON type, such as the string "true", yields the fallback.
    return value != nullptr && value->is_boolean() ? value->get<bool>() : fallback;
}

QString elementText(const Json& element) {
    // Non-string elements are kept as their JSON text rather than dropped: 5 becomes "5", and
    // {"a":1} becomes {"a":1}.
    return element.is_string() ? QString::fromStdString(element.get<std::string>())
                               : QString::fromStdString(element.dump());
}

}  // namespace

AppSettings::AppSettings(int quality, CompressionPreset preset, QString outputFolder, bool replaceOriginal,
                         bool analyticsEnabled, bool autoStartCompression, QStringList targetFormats)
    : m_quality(quality),
      m_preset(preset),
      m_outputFolder(std::move(outputFolder)),
      m_replaceOriginal(replaceOriginal),
      m_analyticsEnabled(analyticsEnabled),
      m_autoStartCompression(autoStartCompression),
      m_targetFormats(std::move(targetFormats)) {}

AppSettings AppSettings::fromJson(const Json& json) {
    if (!json.is_object()) {
        throw std::invalid_argument("stored settings are not a JSON object");
    }
    AppSettings settings;

    // One bad key must not undo the user's other choices: each key falls back alone.
    const Json* quality = present(json, "quality");
    // Quality is set to 80 first because a default-built record starts at 70. A present value that
    // json::integer<int> does not accept also leaves 80.
    settings.m_quality = kStoredQualityDefault;
    if (quality != nullptr) {
        if (const auto value = json::integer<int>(*quality)) {
            settings.m_quality = *value;
        }
    }

    const Json* preset = present(json, "preset");
    if (preset != nullptr && preset->is_string()) {
        // An unknown preset name falls back to balanced. A missing or non-string preset leaves the
        // member default, which is also balanced.
        settings.m_preset = presetFromName(QString::fromStdString(preset->get<std::string>()))
                                .value_or(CompressionPreset::balanced);
    }

    const Json* outputFolder = present(json, "outputFolder");
    if (outputFolder != nullptr && outputFolder->is_string()) {
        settings.m_outputFolder = QString::fromStdString(outputFolder->get<std::string>());
    }

    settings.m_replaceOriginal = readBool(json, "replaceOriginal", false);
    settings.m_analyticsEnabled = readBool(json, "analyticsEnabled", true);
    settings.m_autoStartCompression = readBool(json, "autoStartCompression", true);

    const Json* targetFormats = present(json, "targetFormats");
    // A missing or non-array value keeps the default list of "auto", while an empty array gives an
    // empty list.
    if (targetFormats != nullptr && targetFormats->is_array()) {
        QStringList formats;
        for (const Json& element : *targetFormats) {
            formats.append(elementText(element));
        }
        settings.m_targetFormats = formats;
    }
    return settings;
}

Json AppSettings::toJson() const {
    // ordered_json keeps insertion order, so the keys are always written in this sequence.
    Json json = Json::object();
    json["quality"] = m_quality;
    json["preset"] = presetName(m_preset).toStdString();
    json["outputFolder"] = m_outputFolder.toStdString();
    json["replaceOriginal"] = m_replaceOriginal;
    json["analyticsEnabled"] = m_analyticsEnabled;
    json["autoStartCompression"] = m_autoStartCompression;
    Json formats = Json::array();
    for (const QString& format : m_targetFormats) {
        formats.push_back(format.toStdString());
    }
    json["targetFormats"] = std::move(formats);
    return json;
}

AppSettings AppSettings::copyWith(const AppSettingsChanges& changes) const {
    // Each empty optional in the changes keeps this record's value for that field.
    AppSettings copy = *this;
    copy.m_quality = changes.quality.value_or(m_quality);
    copy.m_preset = changes.preset.value_or(m_preset);
    copy.m_outputFolder = changes.outputFolder.value_or(m_outputFolder);
    copy.m_analyticsEnabled = changes.analyticsEnabled.value_or(m_analyticsEnabled);
    copy.m_autoStartCompression = changes.autoStartCompression.value_or(m_autoStartCompression);
    copy.m_targetFormats = changes.targetFormats.value_or(m_targetFormats);
    return copy;
}

}  // namespace app
