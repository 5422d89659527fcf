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

Result<Bytes> encode_jpeg(const DecodedImage& image, std::uint8_t quality, CompressionPreset preset);
Result<Bytes> encode_webp(const DecodedImage& image, std::uint8_t quality, CompressionPreset preset);
Result<Bytes> encode_avif(const DecodedImage& image, std::uint8_t quality, CompressionPreset preset);

}  // namespace engine
