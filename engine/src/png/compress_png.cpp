#include "png/compress_png.hpp"

#include <array>
#include <atomic>
#include <functional>
#include <mutex>

#include <malloc.h>
#include <tbb/parallel_invoke.h>

#include "codec/encode_guard.hpp"
#include "png/candidates.hpp"
#include "png/dither.hpp"
#include "png/encode.hpp"
#include "png/optimize.hpp"

namespace engine {

namespace {

/// Blocks from this size up are mapped on their own and unmapped when freed.
constexpr int kMmapThreshold = 1 << 20;

/// Quantiser sampling factor by preset (web, balanced, max): 1 learns from every pixel.
constexpr std::array<std::int32_t, 3> kSamplingFactor = {10, 5, 1};

/// Channels of an 8-bit layout the quantiser can read in place, or 0.
std::size_t direct_channels(const DecodedImage& image) {
    switch (image.layout) {
        case PixelLayout::Grey8: return 1;
        case PixelLayout::GreyAlpha8: return 2;
        case PixelLayout::Rgb8: return 3;
        case PixelLayout::Rgba8: return 4;
        default: return 0;
    }
}

/// Runs `last` on the thread of whichever of `count` arrivals comes last: the steps that
/// come before it neither wait nor hold a thread.
class Countdown {
public:
    Countdown(int count, std::function<void()> last) : m_left(count), m_last(std::move(last)) {}
    void arrive() {
        if (m_left.fetch_sub(1) == 1 && m_last) m_last();
    }

private:
    std::atomic<int> m_left;
    std::function<void()> m_last;
};

/// The readers of the decoded pixels: the last one done lets them go.
using Readers = Countdown;

/// The quantised image as a palette file, for the optimiser to search.
Result<std::vector<std::uint8_t>> palette_file(const DecodedImage& image, CompressionPreset preset, Readers& readers) {
    const int factor = kSamplingFactor[static_cast<std::size_t>(preset)];
    const std::size_t pixels = std::size_t{image.width} * image.height;
    const std::size_t channels = direct_channels(image);
    png::QuantizedImage quantized;
    if (channels != 0 && image.pixels.size() == pixels * channels) {
        // 8-bit pixels are read where they are: no RGBA copy of four bytes a pixel.
        quantized = png::quantize_with_dither(png::PixelView(image.pixels.data(), pixels, channels), image.width,
                                              image.height, factor);
    } else {
        const std::vector<std::uint8_t> rgba = to_rgba8(image);
        quantized = png::quantize_with_dither(rgba, image.width, image.height, factor);
    }
    const std::uint32_t width = image.width, height = image.height;
    readers.arrive();  // the image's pixels may be gone from here on
    return png::encode_palette_png(width, height, quantized.palette, std::move(quantized.indices));
}

Result<std::vector<std::uint8_t>> compress(const DecodedImage& image, CompressionPreset preset,
                                           const png::OptimizeOptions& options, Readers& readers) {
    // The two candidates share nothing, so they are made side by side on the pool; the
    // quantiser is serial and leaves the other workers to the lossless trials. The lossless
    // search stops after its ranking: whether its final compressions are worth their cost
    // depends on the palette file. Errors keep their order: the lossless candidate's first.
    // Both searches rank their trials at the same time: each gets half the trial memory.
    // While it waits, the lossless search holds its file and its ranking, not its
    // candidates: the finalists are made again from the file when their finals run.
    png::OptimizeOptions shared = options;
    shared.trial_memory = options.trial_memory / 2;
    // A very large image is searched in turn instead (see kQuantiserOverlapPixels): the
    // lossless ranking, then the palette search, once the quantiser is done, on the thread
    // that comes second; the first goes back to the pool, so none waits idle.
    const bool in_turn = std::size_t{image.width} * image.height > options.rank_after_quantiser_above;
    std::vector<std::uint8_t> first_encoding;
    Result<png::PendingOptimize> lossless = png::PendingOptimize{};
    Result<std::vector<std::uint8_t>> palette_png = std::vector<std::uint8_t>{};
    auto rank_lossless = [&] {
        if (!lossless) return;
        lossless = png::start_optimize(first_encoding, shared);
        if (lossless && !options.hold_candidates) png::release_candidates(*lossless);
    };
    auto search_palette = [&] {
        if (!palette_png) return;
        const std::vector<std::uint8_t> file = std::move(*palette_png);
        palette_png = png::optimize_png(file, shared);
    };
    Countdown quantised(2, [&] {
        rank_lossless();
        search_palette();
    });
    tbb::parallel_invoke(
        [&] {
            auto encoded = png::encode_image_png(image);
            readers.arrive();
            if (encoded) {
                first_encoding = std::move(*encoded);
            } else {
                lossless = std::unexpected(encoded.error());
            }
            if (in_turn) {
                quantised.arrive();
            } else {
                rank_lossless();
            }
        },
        [&] {
            palette_png = palette_file(image, preset, readers);
            if (in_turn) {
                quantised.arrive();
            } else {
                search_palette();
            }
        });
    if (!lossless) return std::unexpected(lossless.error());
    if (!palette_png) return std::unexpected(palette_png.error());

    const bool hopeless =
        png::lossless_is_hopeless(palette_png->size(), first_encoding.size(), lossless->ranking.best_size());
    if (options.skip_hopeless_finals && hopeless) return std::move(*palette_png);

    auto lossless_png = png::finish_optimize(std::move(*lossless));
    if (!lossless_png) return std::unexpected(lossless_png.error());
    return png::pick_candidate(std::move(*lossless_png), std::move(*palette_png));
}

}  // namespace

Result<std::vector<std::uint8_t>> compress_png(const DecodedImage& image, CompressionPreset preset) {
    return compress_png(image, preset, png::optimize_options());
}

Result<std::vector<std::uint8_t>> compress_png(const DecodedImage& image, CompressionPreset preset,
                                               const png::OptimizeOptions& options) {
    Readers readers(2, nullptr);
    return compress(image, preset, options, readers);
}

Result<std::vector<std::uint8_t>> compress_png(DecodedImage&& image, CompressionPreset preset) {
    // The searches make and free buffers of whole images on several threads. glibc's
    // threshold for mapping a block on its own slides up to 32 MiB after the first such
    // free, and blocks below it stay on the heap of the thread that freed them, where the
    // next image-sized buffer seldom fits: a fixed threshold hands them back at once.
    static std::once_flag map_large_blocks;
    std::call_once(map_large_blocks, [] { mallopt(M_MMAP_THRESHOLD, kMmapThreshold); });
    // The decoded pixels go once the first encoding and the quantiser have read them.
    Readers readers(2, [&image] { release_pixels(image); });
    return compress(image, preset, png::optimize_options(), readers);
}

}  // namespace engine
