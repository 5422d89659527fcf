/*
 * Builds, reads, writes and copies the immutable watched-folder record. fromJson checks each key
 * through small helpers that throw std::invalid_argument naming the key. A missing or null
 * optional key gives nullopt, or the default for the two switches. toJson writes all nine stored
 * keys with null for absent overrides. The two progress counters are never written and come back
 * as zero from fromJson.
 */
#include "features/watcher/models/WatchedFolder.hpp"

#include "core/util/JsonValues.hpp"

#include <QUuid>

#include <stdexcept>
#include <string>

namespace app {
namespace {

using Json = nlohmann::ordered_json;

// [[noreturn]] lets the helpers call this inside an if with no return after it; the message reads,
// for example, `watched folder: "isEnabled" is not a boolean`.
[[noreturn]] void refuse(const char* key, const char* wanted) {
    throw std::invalid_argument(std::string("watched folder: \"") + key + "\" is not " + wanted);
}

QString requiredText(const Json& object, const char* key) {
    const auto it = object.find(key);
    // A null `id` or `path` counts as missing, while a value of another type is refused as not a
    // text.
    if (it == object.end() || it->is_null()) {
        throw std::invalid_argument(std::string("watched folder: \"") + key + "\" is missing");
    }
    if (!it->is_string()) {
        refuse(key, "a text");
    }
    return QString::fromStdString(it->get<std::string>());
}

// The value under `key`, or null when the key is missing.
const Json& optionalValue(const Json& object, const char* key) {
    // The helper returns a reference, so a missing key needs a null object that outlives the call;
    // a local would dangle.
    static const Json kNull;
    const auto it = object.find(key);
    return it == object.end() ? kNull : *it;
}

std::optional<bool> optionalBool(const Json& object, const char* key) {
    const Json& value = optionalValue(object, key);
    // An explicit null and a missing key both give nullopt, so the nulls toJson writes read back
    // as absent overrides.
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_boolean()) {
        refuse(key, "a boolean");
    }
    return value.get<bool>();
}

std::optional<int> optionalInteger(const Json& object, const char* key) {
    const Json& value = optionalValue(object, key);
    if (value.is_null()) {
        return std::nullopt;
    }
    // Any value that json::integer<int> gives no number for is refused as not an integer.
    const auto number = json::integer<int>(value);
    if (!number) {
        refuse(key, "an integer");
    }
    return number;
}

std::optional<QString> optionalText(const Json& object, const char* key) {
    const Json& value = optionalValue(object, key);
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_string()) {
        refuse(key, "a text");
    }
    return QString::fromStdString(value.get<std::string>());
}

std::optional<QStringList> optionalTexts(const Json& object, const char* key) {
    const Json& value = optionalValue(object, key);
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_array()) {
        refuse(key, "a list of texts");
    }
    QStringList texts;
    // A single non-text element refuses the whole list; an empty array gives an empty list, not
    // nullopt.
    for (const Json& element : value) {
        if (!element.is_string()) {
            refuse(key, "a list of texts");
        }
        texts.append(QString::fromStdString(element.get<std::string>()));
    }
    return texts;
}

template <typename T, typename Convert>
Json orNull(const std::optional<T>& value, Convert convert) {
    // The result of `convert` must be something a Json can be built from.
    return value ? Json(convert(*value)) : Json(nullptr);
}

}  // namespace

WatchedFolder::WatchedFolder(QString id, QString path, bool isRecursive, bool isEnabled,
                             std::optional<int> qualityOverride, std::optional<CompressionPreset> presetOverride,
                             std::optional<bool> autoConvertOverride, std::optional<QStringList> targetFormatsOverride,
                             std::optional<QString> outputDirectoryOverride, int totalFiles, int processedFiles)
    : m_id(std::move(id)),
      m_path(std::move(path)),
      m_isRecursive(isRecursive),
      m_isEnabled(isEnabled),
      m_qualityOverride(qualityOverride),
      m_presetOverride(presetOverride),
      m_autoConvertOverride(autoConvertOverride),
      m_targetFormatsOverride(std::move(targetFormatsOverride)),
      m_outputDirectoryOverride(std::move(outputDirectoryOverride)),
      m_totalFiles(totalFiles),
      m_processedFiles(processedFiles) {}

WatchedFolder WatchedFolder::create(const QString& path) {
    // QUuid::createUuid gives a random (version 4) UUID; WithoutBraces writes the bare
    // 36-character form. The other constructor defaults leave the folder flat, enabled and without
    // overrides.
    return WatchedFolder(QUuid::createUuid().toString(QUuid::WithoutBraces), path);
}

WatchedFolder WatchedFolder::fromJson(const Json& json) {
    if (!json.is_object()) {
        throw std::invalid_argument("watched folder is not a JSON object");
    }
    QString id = requiredText(json, "id");
    QString path = requiredText(json, "path");
    // A missing `isRecursive` gives false and a missing `isEnabled` gives true, the same as
    // create.
    const bool isRecursive = optionalBool(json, "isRecursive").value_or(false);
    const bool isEnabled = optionalBool(json, "isEnabled").value_or(true);
    const std::optional<int> quality = optionalInteger(json, "qualityOverride");
    std::optional<CompressionPreset> preset;
    if (const std::optional<int> index = optionalInteger(json, "presetOverride")) {
        // The bound includes CompressionPreset::max, so an index equal to it is accepted and one
        // past it, or any negative index, throws.
        if (*index < 0 || *index > static_cast<int>(CompressionPreset::max)) {
            throw std::invalid_argument("watched folder: \"presetOverride\" is not a preset index");
        }
        preset = static_cast<CompressionPreset>(*index);
    }
    // The order in which function arguments are evaluated is unspecified, so when several of these
    // three keys are bad, which one's error is thrown is not fixed.
    return WatchedFolder(std::move(id), std::move(path), isRecursive, isEnabled, quality, preset,
                         optionalBool(json, "autoConvertOverride"), optionalTexts(json, "targetFormatsOverride"),
                         optionalText(json, "outputDirectoryOverride"));
}

Json WatchedFolder::toJson() const {
    // Identity conversion for values that a Json takes as they are.
    const auto same = [](const auto& value) { return value; };
    Json json = Json::object();
    json["id"] = m_id.toStdString();
    json["path"] = m_path.toStdString();
    json["isRecursive"] = m_isRecursive;
    json["isEnabled"] = m_isEnabled;
    json["qualityOverride"] = orNull(m_qualityOverride, same);
    // The preset is stored as its integer, so reordering the enum would change what stored folders
    // mean.
    json["presetOverride"] = orNull(m_presetOverride, [](CompressionPreset p) { return static_cast<int>(p); });
    json["autoConvertOverride"] = orNull(m_autoConvertOverride, same);
    json["targetFormatsOverride"] = orNull(m_targetFormatsOverride, [](const QStringList& formats) {
        Json list = Json::array();
        for (const QString& format : formats) {
            list.push_back(format.toStdString());
        }
        return list;
    });
    json["outputDirectoryOverride"] =
        orNull(m_outputDirectoryOverride, [](const QString& folder) { return folder.toStdString(); });
    return json;
}

WatchedFolder WatchedFolder::copyWith(const WatchedFolderChanges& changes) const {
    // A set change replaces the field and nullopt keeps the old value; id, path, recursion and
    // quality are always copied as they are.
    return WatchedFolder(m_id, m_path, m_isRecursive, changes.isEnabled.value_or(m_isEnabled), m_qualityOverride,
                         changes.presetOverride ? changes.presetOverride : m_presetOverride,
                         changes.autoConvertOverride ? changes.autoConvertOverride : m_autoConvertOverride,
                         changes.targetFormatsOverride ? changes.targetFormatsOverride : m_targetFormatsOverride,
                         changes.outputDirectoryOverride ? changes.outputDirectoryOverride
                                                         : m_outputDirectoryOverride,
                         changes.totalFiles.value_or(m_totalFiles), changes.processedFiles.value_or(m_processedFiles));
}

}  // namespace app
