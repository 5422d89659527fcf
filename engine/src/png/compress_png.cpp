#include "png/compress_png.hpp"

#include <array>

#include <tbb/parallel_invoke.h>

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
    return compress_png(image, preset, png::optimize_options());
}

Result<std::vector<std::uint8_t>> compress_png(const DecodedImage& image, CompressionPreset preset,
                                               const png::OptimizeOptions& options) {
    // The two candidates share nothing, so they are made side by side on the pool; the
    // quantiser is serial and leaves the other workers to the lossless trials. Errors keep
    // their order: the lossless candidate's first.
    Result<std::vector<std::uint8_t>> lossless_png = std::vector<std::uint8_t>{};
    Result<std::vector<std::uint8_t>> palette_png = std::vector<std::uint8_t>{};
    tbb::parallel_invoke(
        [&] {
            auto lossless = png::encode_image_png(image);
            lossless_png = lossless ? png::optimize_png(*lossless, options) : std::unexpected(lossless.error());
        },
        [&] {
            Result<std::vector<std::uint8_t>> indexed = std::vector<std::uint8_t>{};
            {
                const std::vector<std::uint8_t> rgba = to_rgba8(image);
                const auto quantized = png::quantize_with_dither(rgba, image.width, image.height,
                                                                 kSamplingFactor[static_cast<std::size_t>(preset)]);
                indexed = png::encode_palette_png(image.width, image.height, quantized.palette, quantized.indices);
            }  // the RGBA copy and the index image go before the optimiser makes its copies
            palette_png = indexed ? png::optimize_png(*indexed, options) : std::unexpected(indexed.error());
        });
    if (!lossless_png) return std::unexpected(lossless_png.error());
    if (!palette_png) return std::unexpected(palette_png.error());
    return png::pick_candidate(std::move(*lossless_png), std::move(*palette_png));
}

}  // namespace engine
