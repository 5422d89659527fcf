/*
 * Guards image sizes: computes byte counts without overflow, rejects empty images or images past
 * kMaxDecodedBytes before decoders allocate, and checks that an image's buffer matches its stated
 * size before encoders read it. allocate_image combines the limit check with a zero-filled
 * allocation, in that order.
 */
#include "codec/limits.hpp"

#include <limits>
#include <string>

#include "codec/decode.hpp"
#include "error_texts.hpp"

namespace engine {

std::optional<std::size_t> checked_pixel_bytes(std::uint64_t width, std::uint64_t height, std::size_t bytes_per_pixel) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::size_t>::max();
    // Dividing before multiplying catches overflow. With a 64-bit size_t, 2^32 × 2^32 fails
    // because 2^32 exceeds (2^64 − 1) / 2^32. With a 32-bit size_t the same bound also keeps the
    // 64-bit product within size_t.
    if (width != 0 && height > kMax / width) return std::nullopt;
    const std::uint64_t pixels = width * height;
    if (bytes_per_pixel != 0 && pixels > kMax / bytes_per_pixel) return std::nullopt;
    return static_cast<std::size_t>(pixels * bytes_per_pixel);
}

Result<void> check_decode_limit(std::uint64_t width, std::uint64_t height, std::size_t bytes_per_pixel) {
    // Zero sizes are tested first, so an empty image reports kImageEmpty rather than the limit
    // message.
    if (width == 0 || height == 0) return fail(texts::fill(texts::kDecodeFailed, texts::kImageEmpty));
    const auto bytes = checked_pixel_bytes(width, height, bytes_per_pixel);
    if (!bytes || *bytes > kMaxDecodedBytes)
        return fail(texts::fill(texts::kDecodeFailed,
                                texts::fill(texts::kDecodeLimitExceeded, std::to_string(width), std::to_string(height))));
    return {};
}

Result<DecodedImage> allocate_image(std::uint32_t width, std::uint32_t height, PixelLayout layout) {
    DecodedImage image;
    image.width = width;
    image.height = height;
    image.layout = layout;
    // bytes_per_pixel() depends on the layout, so the layout must be set before this check runs.
    if (auto ok = check_decode_limit(width, height, image.bytes_per_pixel()); !ok) return std::unexpected(ok.error());
    image.pixels.assign(image.row_bytes() * height, 0);
    return image;
}

}  // namespace engine

namespace engine {

// Returns kImageEmpty for a zero dimension, even though the byte count is computed first.
Result<void> check_consistent(const DecodedImage& image) {
    const auto bytes = checked_pixel_bytes(image.width, image.height, image.bytes_per_pixel());
    if (image.width == 0 || image.height == 0) return fail(std::string(texts::kImageEmpty));
    // An overflowing product also counts as a mismatch, since no real buffer could have that size.
    if (!bytes || *bytes != image.pixels.size())
        return fail(texts::fill(texts::kImageBufferMismatch, std::to_string(image.width), std::to_string(image.height)));
    return {};
}

}  // namespace engine
