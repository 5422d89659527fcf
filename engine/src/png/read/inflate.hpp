#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "error.hpp"

namespace engine::png {

/// The most bytes one byte of deflate data can expand to (a 1-bit length code and a 1-bit
/// distance code per 258-byte match), so a claim beyond it is refused before allocating.
inline constexpr std::size_t kMaxDeflateRatio = 1032;

/// Inflates a zlib stream that must produce exactly `expected` bytes.
Result<std::vector<std::uint8_t>> inflate_exact(std::span<const std::uint8_t> zlib, std::size_t expected);

}  // namespace engine::png
