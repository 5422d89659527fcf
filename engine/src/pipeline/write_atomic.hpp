#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "error.hpp"

namespace engine {

/// Writes the bytes to the hidden ".{name}.tmp" beside the target, then renames it over
/// the target. A failed write leaves the temporary file; a failed rename removes it.
Result<void> write_atomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

}  // namespace engine
