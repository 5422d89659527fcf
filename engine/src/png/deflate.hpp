#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "error.hpp"

namespace engine::png {

/// Compresses to a zlib stream with libdeflate at the given level (1-12).
Result<std::vector<std::uint8_t>> zlib_compress(std::span<const std::uint8_t> data, int level);

/// Size of the zlib stream zlib_compress would make, without keeping it.
Result<std::size_t> zlib_compressed_size(std::span<const std::uint8_t> data, int level);

}  // namespace engine::png
