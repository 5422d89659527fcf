#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>

namespace app::json {

/// The value as an integer of type T when it is a JSON integer that fits; a number with
/// a fraction (70.0) is not an integer here.
template <typename T>
std::optional<T> integer(const nlohmann::ordered_json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
            return static_cast<T>(number);
        }
        return std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
            number <= static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
            return static_cast<T>(number);
        }
    }
    return std::nullopt;
}

}  // namespace app::json
