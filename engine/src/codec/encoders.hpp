#pragma once

#include <cstdint>
#include <vector>

#include "codec/image.hpp"
#include "error.hpp"
#include "types.hpp"

namespace engine {

using Bytes = std::vector<std::uint8_t>;

/// Preset-adjusted quality for JPEG and WebP, in single precision.
float adjust_quality(std::uint8_t quality, CompressionPreset preset);

struct AvifSettings {
    float quality;
    int speed;
};
AvifSettings avif_settings(std::uint8_t quality, CompressionPreset preset);

/// The AV1 quantizer (0 best .. 63 worst) used for an AVIF quality of 1..100, for colour and
/// alpha alike: the linear map (100 - quality) × 63 / 100, rounded to nearest. libavif 0.11
/// takes quantizers only; this is the map later libavif versions apply to their own quality
/// field, so the same number means the same thing to avifenc users.
int avif_quantizer(float quality);

Result<Bytes> encode_jpeg(const DecodedImage& image, std::uint8_t quality, CompressionPreset preset);
Result<Bytes> encode_webp(const DecodedImage& image, std::uint8_t quality, CompressionPreset preset);
Result<Bytes> encode_avif(const DecodedImage& image, std::uint8_t quality, CompressionPreset preset);

// The same bytes from an image the encoder may release as soon as it has taken its pixels
// (the image is left empty), which lowers the peak by the decoded size.
Result<Bytes> encode_jpeg(DecodedImage&& image, std::uint8_t quality, CompressionPreset preset);
Result<Bytes> encode_webp(DecodedImage&& image, std::uint8_t quality, CompressionPreset preset);
Result<Bytes> encode_avif(DecodedImage&& image, std::uint8_t quality, CompressionPreset preset);

/// The longest side a JPEG can have.
inline constexpr std::uint32_t kJpegMaxDimension = 65500;

/// The same JPEG bytes from an image read a strip at a time (8-bit layouts), holding only
/// the strip; `transparent` tells whether any pixel read had alpha below 255 (as
/// has_transparency would of the whole image). A failed read is the answer as it is.
Result<Bytes> encode_jpeg(RowStream& stream, std::uint8_t quality, CompressionPreset preset, bool& transparent);

}  // namespace engine
