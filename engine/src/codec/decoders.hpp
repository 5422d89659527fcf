#pragma once

#include <cstdint>
#include <span>

#include "codec/image.hpp"
#include "error.hpp"

// One decoder per format, from the whole file in memory. Each checks the decoding limit
// before it allocates pixels, applies the stored orientation, and returns its failures
// as the "Format error decoding image: …" error.
namespace engine {

Result<DecodedImage> decode_png(std::span<const std::uint8_t> data);
Result<DecodedImage> decode_jpeg(std::span<const std::uint8_t> data);
Result<DecodedImage> decode_webp(std::span<const std::uint8_t> data);
/// The start of a WebP file that goes on past `data` (an animation's later frames), shown
/// with `orientation`: its EXIF chunk lies in the part not given.
Result<DecodedImage> decode_webp_start(std::span<const std::uint8_t> data, int orientation);
Result<DecodedImage> decode_avif(std::span<const std::uint8_t> data);

}  // namespace engine
