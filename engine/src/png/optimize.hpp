#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "error.hpp"
#include "png/evaluate.hpp"
#include "png/filters.hpp"
#include "png/png_image.hpp"

namespace engine::png {

/// The quantiser holds the image and its index image, the lossless ranking a candidate and
/// two trials, each about the image's size: together beyond 4 × the image and 32 MiB once
/// the index image (a byte a pixel) is.
inline constexpr std::size_t kQuantiserOverlapPixels = 32ull * 1024 * 1024;

/// What the lossless optimiser may do. The defaults are its own defaults; results are
/// never interlaced, metadata chunks are always kept and damaged input is never repaired.
struct OptimizeOptions {
    std::vector<FilterStrategy> filters = {FilterStrategy::None, FilterStrategy::Sub, FilterStrategy::Entropy,
                                           FilterStrategy::Bigrams};
    int deflate_level = 11;           ///< libdeflate level of the result's image data
    bool optimise_alpha = false;      ///< fully transparent pixels may change colour
    bool reduce_bit_depth = true;     ///< 16 → 8 bits where lossless, fewer bits for palettes
    bool reduce_colour_type = true;   ///< drop unused alpha, RGB(A) → palette
    bool reduce_palette = true;       ///< unused and duplicate entries, order, tRNS length
    bool reduce_grey = true;          ///< RGB(A) → grey(alpha), grey bit depths
    bool fast_evaluation = true;      ///< rank trials at a quick level, recompress only the best
    int evaluation_level = 7;         ///< libdeflate level of the ranking pass
    bool force = false;               ///< return the result even when it is not smaller
    bool skip_repeated_trials = true; ///< skip trials that repeat another's bytes (same output)
    std::size_t trial_memory = kTrialMemory;  ///< buffers of the trials at work at once (same output)
    /// Keep every candidate's pixels until the finals instead of letting them go once
    /// ranked and making the finalists again from the file (same output).
    bool hold_candidates = false;
    /// PNG output: leave out the lossless candidate's final compressions when the palette
    /// file is far below its quick ranking (see lossless_is_hopeless).
    bool skip_hopeless_finals = true;
    /// PNG output: images of more pixels are searched losslessly after the quantiser, then
    /// as a palette file, not side by side, so no two of them hold copies of the image at
    /// once (same output).
    std::size_t rank_after_quantiser_above = kQuantiserOverlapPixels;
};

/// The option set of PNG output: the optimiser's defaults with alpha optimisation on.
OptimizeOptions optimize_options();

/// A lossless search stopped after its ranking pass, the final compressions still to do.
/// It reads the file it was started on, which must outlive it.
struct PendingOptimize {
    std::span<const std::uint8_t> file;
    bool force = false;
    OptimizeOptions options;  ///< as applied to this file
    PngImage source;          ///< header, palette and chunks of the file; no pixels
    std::vector<PngImage> candidates;
    std::vector<bool> offers;  ///< each image offered as a candidate, in order: whether it was new
    bool released = false;     ///< the candidates' pixels are gone and are made again to finish
    Ranking ranking;
};

/// The first part of optimize_png: reads the file, makes the candidates and ranks the trials.
Result<PendingOptimize> start_optimize(std::span<const std::uint8_t> file, const OptimizeOptions& options);
/// Lets the candidates' pixels go while the search waits; finish_optimize makes the
/// finalists' again from the file (the same pixels: every step is a pure function of it).
void release_candidates(PendingOptimize& pending);
/// The rest: the final compressions and the file they make.
Result<std::vector<std::uint8_t>> finish_optimize(PendingOptimize pending);

/// Losslessly recompresses a PNG file in memory. Returns the input bytes unchanged when
/// nothing smaller is found (unless forced). Damaged input is an error.
Result<std::vector<std::uint8_t>> optimize_png(std::span<const std::uint8_t> file, const OptimizeOptions& options);

}  // namespace engine::png
