/*
 * Converts one history entry to and from a JSON object. On the way in, each key's presence and
 * type are checked, and the first problem throws std::invalid_argument naming the key. Small
 * helpers turn a missing or null key, a wrong type or an unreadable time stamp into that
 * exception. toJson writes every field back, filePath included, so a written entry carries every
 * key that fromJson asks for.
 */
#include "features/history/models/CompressionHistoryItem.hpp"

#include "core/util/JsonValues.hpp"

#include <stdexcept>
#include <string>

namespace app {
namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void refuse(const char* key, const char* wanted) {
    throw std::invalid_argument(std::string("history entry: \"") + key + "\" is not " + wanted);
}

// A null value counts as missing, so a null fileName fails with "is missing" rather than "is not a
// text".
const Json& required(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        throw std::invalid_argument(std::string("history entry: \"") + key + "\" is missing");
    }
    return *it;
}

QString requiredText(const Json& object, const char* key) {
    const Json& value = required(object, key);
    if (!value.is_string()) {
        refuse(key, "a text");
    }
    return QString::fromStdString(value.get<std::string>());
}

template <typename T>
T requiredInteger(const Json& object, const char* key) {
    // An empty result from json::integer is reported as "is not an integer".
    const auto value = json::integer<T>(required(object, key));
    if (!value) {
        refuse(key, "an integer");
    }
    return *value;
}

}  // namespace

CompressionHistoryItem CompressionHistoryItem::fromJson(const Json& json) {
    if (!json.is_object()) {
        throw std::invalid_argument("history entry is not a JSON object");
    }
    CompressionHistoryItem item;
    item.fileName = requiredText(json, "fileName");
    // filePath is the only optional key. Absent or null leaves the field empty, but a present
    // value of another type still throws.
    const auto filePath = json.find("filePath");
    if (filePath != json.end() && !filePath->is_null()) {
        if (!filePath->is_string()) {
            refuse("filePath", "a text");
        }
        item.filePath = QString::fromStdString(filePath->get<std::string>());
    }
    item.originalSize = requiredInteger<qint64>(json, "originalSize");
    item.compressedSize = requiredInteger<qint64>(json, "compressedSize");
    item.savedPercent = requiredInteger<int>(json, "savedPercent");
    // The value must first be a text for requiredText; a text that parseIso rejects then gives "is
    // not a date and time".
    const auto timestamp = LocalTimestamp::parseIso(requiredText(json, "timestamp"));
    if (!timestamp) {
        refuse("timestamp", "a date and time");
    }
    item.timestamp = *timestamp;
    item.preset = requiredText(json, "preset");
    item.quality = requiredInteger<int>(json, "quality");
    return item;
}

Json CompressionHistoryItem::toJson() const {
    Json json = Json::object();
    json["fileName"] = fileName.toStdString();
    json["filePath"] = filePath.toStdString();
    json["originalSize"] = originalSize;
    json["compressedSize"] = compressedSize;
    json["savedPercent"] = savedPercent;
    json["timestamp"] = timestamp.toIsoString().toStdString();
    json["preset"] = preset.toStdString();
    json["quality"] = quality;
    return json;
}

}  // namespace app
