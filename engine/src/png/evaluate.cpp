#include "png/evaluate.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "error_texts.hpp"
#include "png/deflate.hpp"

namespace engine::png {

namespace {

constexpr std::size_t kFinalists = 2;

/// Runs body(i) for i in [0, count) on the pool, at most `width` at a time.
template <class Body>
void for_each_limited(std::size_t count, std::size_t width, const Body& body) {
    const auto all = static_cast<std::size_t>(tbb::this_task_arena::max_concurrency());
    if (width >= all || width >= count) {
        tbb::parallel_for(std::size_t{0}, count, body);
        return;
    }
    tbb::task_arena arena(static_cast<int>(width));
    arena.execute([&] { tbb::parallel_for(std::size_t{0}, count, body); });
}

}  // namespace

Result<TrialResult> evaluate_trials(const std::vector<PngImage>& candidates, const std::vector<Trial>& trials,
                                    bool fast, int evaluation_level, int final_level, bool skip_repeats,
                                    std::size_t trial_memory) {
    if (trials.empty()) return fail(std::string(texts::kPngCompressFailed));
    const int level = fast ? evaluation_level : final_level;

    // The heuristics often pick the same filters as another trial of the same candidate
    // (all None on many palette images, say). Such a trial makes the very bytes of the
    // earlier one, so it ranks right behind it and loses every tie: it is never compressed.
    std::vector<std::vector<RowFilter>> choices(trials.size());
    tbb::parallel_for(std::size_t{0}, trials.size(), [&](std::size_t i) {
        choices[i] = choose_row_filters(candidates[trials[i].candidate], trials[i].filter);
    });
    std::vector<std::size_t> same_as(trials.size());
    for (std::size_t j = 0; j < trials.size(); ++j) {
        same_as[j] = j;
        if (!skip_repeats) continue;
        for (std::size_t i = 0; i < j; ++i)
            if (same_as[i] == i && trials[i].candidate == trials[j].candidate && choices[i] == choices[j]) {
                same_as[j] = i;
                break;
            }
    }
    auto filtered = [&](std::size_t i) { return filter_image(candidates[trials[i].candidate], choices[i]); };

    std::size_t largest = 1;
    for (const PngImage& candidate : candidates)
        largest = std::max(largest, std::size_t{candidate.height} * (candidate.row_bytes() + 1));
    // Each trial at work holds the filtered image and its stream: large images run fewer
    // side by side, never fewer than two.
    const std::size_t width = std::max<std::size_t>(2, trial_memory / (2 * largest));

    std::vector<std::optional<std::vector<std::uint8_t>>> streams(trials.size());
    std::vector<std::size_t> sizes(trials.size(), SIZE_MAX);
    for_each_limited(trials.size(), width, [&](std::size_t i) {
        if (same_as[i] != i) return;
        if (fast) {  // the size is all the ranking needs
            if (auto size = zlib_compressed_size(filtered(i), level)) sizes[i] = *size;
            return;
        }
        auto zlib = zlib_compress(filtered(i), level);
        if (!zlib) return;
        sizes[i] = zlib->size();
        streams[i] = std::move(*zlib);
    });
    for (std::size_t j = 0; j < trials.size(); ++j) sizes[j] = sizes[same_as[j]];
    // Ranked by (size, trial index): a total order, so thread timing cannot change it.
    std::vector<std::size_t> order(trials.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return sizes[a] < sizes[b]; });
    if (sizes[order.front()] == SIZE_MAX) return fail(std::string(texts::kPngCompressFailed));

    // The front is never a repeat: its original has the same size and a lower index.
    if (!fast) return TrialResult{order.front(), std::move(*streams[order.front()])};

    // A quick level misjudges close trials now and then, so the best few are compressed at
    // the final level and compared again. A repeat among them would tie with its original,
    // which ranks before it, and lose.
    const std::size_t count = std::min<std::size_t>({kFinalists, order.size()});
    std::vector<std::optional<std::vector<std::uint8_t>>> finals(count);
    for_each_limited(count, width, [&](std::size_t i) {
        if (sizes[order[i]] == SIZE_MAX || same_as[order[i]] != order[i]) return;
        auto zlib = zlib_compress(filtered(order[i]), final_level);
        if (zlib) finals[i] = std::move(*zlib);
    });
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < count; ++i) {
        if (!finals[i]) continue;
        if (!best || finals[i]->size() < finals[*best]->size() ||
            (finals[i]->size() == finals[*best]->size() && order[i] < order[*best]))
            best = i;
    }
    if (!best) return fail(std::string(texts::kPngCompressFailed));
    return TrialResult{order[*best], std::move(*finals[*best])};
}

}  // namespace engine::png
