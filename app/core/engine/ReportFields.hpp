/*
 * Checked reads that both report records use: each finds a key, treats absent or null as missing,
 * checks the JSON type and range, and throws std::invalid_argument whose text names the key. All
 * are inline and keep no state.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

// Typed reads of the report's keys, shared by its two records.
namespace app::report {

inline const nlohmann::json& requireObject(const nlohmann::json& json, const char* what) {
    if (!json.is_object()) {
        throw std::invalid_argument(std::string(what) + " is not an object");
    }
    return json;
}

inline const nlohmann::json& requireKey(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    // A key present with a null value is reported just like a missing one.
    if (it == object.end() || it->is_null()) {
        throw std::invalid_argument(std::string("missing key \"") + key + "\"");
    }
    return *it;
}

inline std::int64_t requireInteger(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = requireKey(object, key);
    // nlohmann stores a non-negative integer as unsigned, so it is range-checked against int64
    // first: 9223372036854775808 is out of range.
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw std::invalid_argument(std::string("\"") + key + "\" is out of range");
        }
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
    }
    // A number with a fraction, even 3.0, is stored as a float and rejected here, as is the text
    // "3".
    if (!value.is_number_integer()) {
        throw std::invalid_argument(std::string("\"") + key + "\" is not an integer");
    }
    return value.get<std::int64_t>();
}

/// An integer that must fit an int (counts and percentages).
inline int requireInt(const nlohmann::json& object, const char* key) {
    const std::int64_t value = requireInteger(object, key);
    // 3000000000 passes requireInteger but fails here.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        throw std::invalid_argument(std::string("\"") + key + "\" is out of range");
    }
    return static_cast<int>(value);
}

inline std::string requireText(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = requireKey(object, key);
    if (!value.is_string()) {
        throw std::invalid_argument(std::string("\"") + key + "\" is not a text");
    }
    return value.get<std::string>();
}

/// False when absent or null.
inline bool optionalFlag(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return false;
    }
    // Numbers are not read as flags: 0 or 1 throws.
    if (!it->is_boolean()) {
        throw std::invalid_argument(std::string("\"") + key + "\" is not a boolean");
    }
    return it->get<bool>();
}

}  // namespace app::report
