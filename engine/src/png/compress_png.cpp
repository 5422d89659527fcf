#include "png/compress_png.hpp"

#include <array>

#include "png/candidates.hpp"
#include "png/dither.hpp"
#include "png/encode.hpp"
#include "png/optimize.hpp"

namespace engine {

namespace {

/// Quantiser sampling factor by preset (web, balanced, max): 1 learns from every pixel.
constexpr std::array<std::int32_t, 3> kSamplingFactor = {10, 5, 1};

}  // namespace

Result<std::vector<std::uint8_t>> compress_png(const DecodedImage& image, CompressionPreset preset) {
    const png::OptimizeOptions options = png::optimize_options();
    const std::vector<std::uint8_t> rgba = to_rgba8(image);

    auto lossless = png::encode_image_png(image);
    if (!lossless) return std::unexpected(lossless.error());
    auto lossless_png = png::optimize_png(*lossless, options);
    if (!lossless_png) return std::unexpected(lossless_png.error());

    const auto quantized = png::quantize_with_dither(rgba, image.width, image.height,
                                                     kSamplingFactor[static_cast<std::size_t>(preset)]);
    auto indexed = png::encode_palette_png(image.width, image.height, quantized.palette, quantized.indices);
    if (!indexed) return std::unexpected(indexed.error());
    auto palette_png = png::optimize_png(*indexed, options);
    if (!palette_png) return std::unexpected(palette_png.error());

    return png::pick_candidate(std::move(*lossless_png), std::move(*palette_png));
}

}  // namespace engine
