#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "codec/image.hpp"
#include "error.hpp"

// One decoder per format, from the whole file in memory. Each checks the decoding limit
// before it allocates pixels, applies the stored orientation, and returns its failures
// as the "Format error decoding image: …" error.
namespace engine {

Result<DecodedImage> decode_png(std::span<const std::uint8_t> data);
/// The same pixels as decode_png, a strip of rows at a time, so that only the strip is
/// held: after the same checks, with the same errors. Nothing (and no error) when the file
/// must be decoded whole: interlaced, 16-bit samples, an EXIF block, or a side longer than
/// `max_dimension`.
Result<std::optional<RowStream>> png_row_stream(std::span<const std::uint8_t> data, std::uint32_t max_dimension);
Result<DecodedImage> decode_jpeg(std::span<const std::uint8_t> data);
Result<DecodedImage> decode_webp(std::span<const std::uint8_t> data);
/// The start of a WebP file that goes on past `data` (an animation's later frames), shown
/// with `orientation`: its EXIF chunk lies in the part not given.
Result<DecodedImage> decode_webp_start(std::span<const std::uint8_t> data, int orientation);
Result<DecodedImage> decode_avif(std::span<const std::uint8_t> data);

}  // namespace engine
