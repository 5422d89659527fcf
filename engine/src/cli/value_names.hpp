#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "types.hpp"

namespace engine {

/// Exact, case-sensitive names; no aliases.
std::optional<OutputFormat> parse_output_format(std::string_view text);
std::optional<CompressionPreset> parse_preset(std::string_view text);

/// The names in declaration order, for help and error texts.
std::span<const std::string_view> output_format_possible_values();
std::span<const std::string_view> preset_possible_values();

std::string_view output_format_name(OutputFormat format);
std::string_view preset_name(CompressionPreset preset);

}  // namespace engine
