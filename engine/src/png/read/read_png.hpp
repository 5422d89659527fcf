#pragma once

#include <cstdint>
#include <span>

#include "error.hpp"
#include "png/png_image.hpp"

namespace engine::png {

/// Images whose unfiltered pixel rows would pass this size are refused before allocating.
inline constexpr std::size_t kMaxPixelBytes = 512ull * 1024 * 1024;

/// Reads a whole PNG file: every colour type and bit depth, interlaced or not. Damaged
/// input (bad CRC, chunks out of order, short or corrupt image data) is an error.
Result<PngImage> read_png(std::span<const std::uint8_t> file);

}  // namespace engine::png
