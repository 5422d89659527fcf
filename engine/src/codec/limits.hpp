#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "codec/image.hpp"
#include "error.hpp"

namespace engine {

/// width × height × bytes_per_pixel, or nothing when the product overflows size_t.
std::optional<std::size_t> checked_pixel_bytes(std::uint64_t width, std::uint64_t height, std::size_t bytes_per_pixel);

/// An image of this size and layout, with its pixel buffer allocated (zeroed), or the
/// decode error when it has no pixels or would pass the decoding limit. Every decoder
/// allocates its output through here, after reading the header and before any pixels.
Result<DecodedImage> allocate_image(std::uint32_t width, std::uint32_t height, PixelLayout layout);

/// The same check without the allocation, for buffers a library allocates itself.
Result<void> check_decode_limit(std::uint64_t width, std::uint64_t height, std::size_t bytes_per_pixel);

}  // namespace engine

namespace engine {

/// The image's buffer holds exactly width × height pixels of its layout, and it has pixels;
/// encoders refuse anything else instead of reading past the buffer.
Result<void> check_consistent(const DecodedImage& image);

}  // namespace engine
