#pragma once

#include <cstdint>
#include <string_view>

#include "error.hpp"

namespace engine {

/// Reads a quality text as a signed 64-bit decimal (optional sign, digits only) that must
/// lie in 0..=255; the error is the refusal's reason ("invalid digit found in string", …).
/// The narrower 1–100 range is the run's check, not this one's.
Result<std::uint8_t> parse_quality(std::string_view text);

}  // namespace engine
