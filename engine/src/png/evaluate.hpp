#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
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

/// Trials of a quick ranking compressed again at the final level.
inline constexpr std::size_t kFinalists = 2;

struct TrialResult {
    std::size_t trial = 0;           ///< index into the trials
    std::vector<std::uint8_t> zlib;  ///< the winner's IDAT stream at the final level
};

/// The trials compressed once and ranked, before the final compressions of a quick
/// ranking: what is known of each trial's size, and what the finalists need.
struct Ranking {
    bool fast = false;
    int final_level = 0;
    std::size_t width = 2;                         ///< trials compressed at once
    std::vector<Trial> trials;
    std::vector<std::vector<RowFilter>> choices;   ///< each trial's row filters
    std::vector<std::size_t> same_as;              ///< the earlier trial a trial repeats, or itself
    std::vector<std::size_t> sizes;                ///< ranking size of each trial (SIZE_MAX: failed)
    std::vector<std::size_t> order;                ///< trials by (size, index)
    std::vector<std::optional<std::vector<std::uint8_t>>> streams;  ///< final streams when not fast

    /// The smallest ranking size (the front's).
    std::size_t best_size() const { return order.empty() ? SIZE_MAX : sizes[order.front()]; }
    /// True for each candidate whose pixels finish_trials may read (a finalist's).
    std::vector<bool> finalist_candidates(std::size_t candidate_count) const {
        std::vector<bool> read(candidate_count, false);
        for (std::size_t i = 0; i < std::min(kFinalists, order.size()); ++i) read[trials[order[i]].candidate] = true;
        return read;
    }
};

/// Compresses every trial on the shared TBB pool (at evaluation_level when fast is set,
/// else at final_level) and ranks them by size, ties going to the earlier trial, so the
/// choice never depends on thread timing. A trial whose filtered bytes repeat an earlier
/// trial's cannot win and is not compressed unless skip_repeats is false. Trials run side
/// by side only as far as their buffers fit in trial_memory (at least two).
Result<Ranking> rank_trials(const std::vector<PngImage>& candidates, const std::vector<Trial>& trials, bool fast,
                            int evaluation_level, int final_level, bool skip_repeats = true,
                            std::size_t trial_memory = kTrialMemory);

/// The ranking's winner: its front when not fast; when fast, the two best compressed
/// again at final_level, the smaller of those (then the earlier) winning. The winner's
/// stream is moved out of the ranking. A finalist's pixels are let go once it is filtered
/// (its header, palette and chunks stay).
Result<TrialResult> finish_trials(std::vector<PngImage>& candidates, Ranking& ranking);

/// rank_trials, then finish_trials.
Result<TrialResult> evaluate_trials(const std::vector<PngImage>& candidates, const std::vector<Trial>& trials,
                                    bool fast, int evaluation_level, int final_level, bool skip_repeats = true,
                                    std::size_t trial_memory = kTrialMemory);

}  // namespace engine::png
