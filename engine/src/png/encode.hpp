#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "codec/image.hpp"
#include "error.hpp"
#include "png/png_image.hpp"

namespace engine::png {

/// Writes a complete, non-interlaced PNG file around an already compressed IDAT stream:
/// IHDR, the kept ancillary chunks in their places, PLTE and tRNS from the image, IEND.
std::vector<std::uint8_t> write_png(const PngImage& image, std::span<const std::uint8_t> zlib);

/// Encodes a decoded image in its own layout (grey, grey+alpha, RGB or RGBA; 8 or 16 bits)
/// with a quick per-row filter choice and fast compression. Float layouts are refused.
Result<std::vector<std::uint8_t>> encode_image_png(const DecodedImage& image);

/// An indexed PNG (colour type 3, bit depth 8) of the whole palette as given, its alpha
/// in tRNS; at most 256 entries, one index byte a pixel. The indices become the image's
/// rows (move them in: no copy).
Result<std::vector<std::uint8_t>> encode_palette_png(std::uint32_t width, std::uint32_t height,
                                                     std::span<const Rgba> palette,
                                                     std::vector<std::uint8_t> indices);

}  // namespace engine::png
