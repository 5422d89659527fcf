/*
 * Maps the output format and preset enumerations to and from their command-line names through
 * fixed name arrays.
 */
#include "cli/value_names.hpp"

#include <array>
#include <cstddef>

namespace engine {

namespace {

// Indexed by the enumerations' values.
constexpr std::array<std::string_view, 5> kFormatNames = {"auto", "png", "jpeg", "webp", "avif"};
// The array order is also the order in which help shows the possible values.
constexpr std::array<std::string_view, 3> kPresetNames = {"web", "balanced", "max"};

template <typename Enum, std::size_t N>
std::optional<Enum> find_name(const std::array<std::string_view, N>& names, std::string_view text) {
    // The match is exact and case-sensitive, so "PNG" is refused.
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == text) return static_cast<Enum>(i);
    }
    return std::nullopt;
}

}  // namespace

std::optional<OutputFormat> parse_output_format(std::string_view text) {
    return find_name<OutputFormat>(kFormatNames, text);
}

std::optional<CompressionPreset> parse_preset(std::string_view text) {
    return find_name<CompressionPreset>(kPresetNames, text);
}

std::span<const std::string_view> output_format_possible_values() { return kFormatNames; }
std::span<const std::string_view> preset_possible_values() { return kPresetNames; }

// at() throws std::out_of_range for an enumeration value beyond the array.
std::string_view output_format_name(OutputFormat format) { return kFormatNames.at(static_cast<std::size_t>(format)); }
std::string_view preset_name(CompressionPreset preset) { return kPresetNames.at(static_cast<std::size_t>(preset)); }

}  // namespace engine
