#pragma once

#include <cstdint>
#include <vector>

#include "error.hpp"
#include "png/filters.hpp"
#include "png/png_image.hpp"

namespace engine::png {

/// One trial encoding: a candidate image with a filter strategy.
struct Trial {
    std::size_t candidate = 0;
    FilterStrategy filter = FilterStrategy::None;
};

/// Room for the buffers of the trials compressed at once.
inline constexpr std::size_t kTrialMemory = 64ull * 1024 * 1024;

struct TrialResult {
    std::size_t trial = 0;           ///< index into the trials
    std::vector<std::uint8_t> zlib;  ///< the winner's IDAT stream at the final level
};

/// Compresses every trial on the shared TBB pool (at evaluation_level when fast is set,
/// else at final_level) and returns the smallest, ties going to the earlier trial, so the
/// choice never depends on thread timing. When fast, the two best are compressed again at
/// final_level and the smaller of those wins. A trial whose filtered bytes repeat an
/// earlier trial's cannot win and is not compressed unless skip_repeats is false. Trials
/// run side by side only as far as their buffers fit in trial_memory (at least two).
Result<TrialResult> evaluate_trials(const std::vector<PngImage>& candidates, const std::vector<Trial>& trials,
                                    bool fast, int evaluation_level, int final_level, bool skip_repeats = true,
                                    std::size_t trial_memory = kTrialMemory);

}  // namespace engine::png
