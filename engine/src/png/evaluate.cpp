#include "png/evaluate.hpp"

#include <optional>
#include <string>

#include <tbb/parallel_for.h>

#include "error_texts.hpp"
#include "png/deflate.hpp"

namespace engine::png {

Result<TrialResult> evaluate_trials(const std::vector<PngImage>& candidates, const std::vector<Trial>& trials,
                                    bool fast, int evaluation_level, int final_level) {
    if (trials.empty()) return fail(std::string(texts::kPngCompressFailed));
    const int level = fast ? evaluation_level : final_level;
    std::vector<std::optional<std::vector<std::uint8_t>>> streams(trials.size());
    std::vector<std::size_t> sizes(trials.size(), SIZE_MAX);
    tbb::parallel_for(std::size_t{0}, trials.size(), [&](std::size_t i) {
        const auto filtered = filter_image(candidates[trials[i].candidate], trials[i].filter);
        auto zlib = zlib_compress(filtered, level);
        if (!zlib) return;
        sizes[i] = zlib->size();
        if (!fast) streams[i] = std::move(*zlib);
    });
    std::size_t best = 0;
    for (std::size_t i = 1; i < trials.size(); ++i)
        if (sizes[i] < sizes[best]) best = i;
    if (sizes[best] == SIZE_MAX) return fail(std::string(texts::kPngCompressFailed));

    TrialResult result{best, {}};
    if (!fast) {
        result.zlib = std::move(*streams[best]);
        return result;
    }
    const auto filtered = filter_image(candidates[trials[best].candidate], trials[best].filter);
    auto zlib = zlib_compress(filtered, final_level);
    if (!zlib) return std::unexpected(zlib.error());
    result.zlib = std::move(*zlib);
    return result;
}

}  // namespace engine::png
