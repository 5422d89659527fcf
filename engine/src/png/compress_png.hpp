#pragma once

#include <cstdint>
#include <vector>

#include "codec/image.hpp"
#include "error.hpp"
#include "png/optimize.hpp"
#include "types.hpp"

namespace engine {

/// PNG output: the smaller of the optimised lossless image and its optimised
/// 256-colour palette version.
Result<std::vector<std::uint8_t>> compress_png(const DecodedImage& image, CompressionPreset preset);

/// The same, taking the image over: its pixels are let go as soon as nothing reads them.
Result<std::vector<std::uint8_t>> compress_png(DecodedImage&& image, CompressionPreset preset);

/// The same with other optimiser options (tests compare work skipped against work done).
Result<std::vector<std::uint8_t>> compress_png(const DecodedImage& image, CompressionPreset preset,
                                               const png::OptimizeOptions& options);

}  // namespace engine
