#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "error.hpp"

namespace engine {

/// Writes the bytes to the hidden temporary file beside the target, then renames it over
/// the target; returns the size of the file it published. Whatever stands at the
/// temporary name is removed, never written through; engines writing into one folder
/// take turns on a lock of that folder. Every failure removes the temporary file.
Result<std::uint64_t> write_atomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

}  // namespace engine
