#include "png/evaluate.hpp"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "error_texts.hpp"
#include "png/deflate.hpp"

namespace engine::png {

namespace {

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

/// For each candidate, the first candidate with the same rows: the same bytes, row length
/// and filter stride, whatever the colour type and palette (itself when there is none,
/// and always when look is false).
std::vector<std::size_t> same_pixels(const std::vector<PngImage>& candidates, bool look) {
    std::vector<std::size_t> first(candidates.size());
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        first[c] = c;
        if (!look) continue;
        const PngImage& a = candidates[c];
        for (std::size_t e = 0; e < c; ++e) {
            const PngImage& b = candidates[e];
            if (first[e] == e && a.height == b.height && a.row_bytes() == b.row_bytes() &&
                a.filter_stride() == b.filter_stride() && a.data == b.data) {
                first[c] = e;
                break;
            }
        }
    }
    return first;
}

}  // namespace

Result<Ranking> rank_trials(const std::vector<PngImage>& candidates, const std::vector<Trial>& trials, bool fast,
                            int evaluation_level, int final_level, bool skip_repeats, std::size_t trial_memory) {
    if (trials.empty()) return fail(std::string(texts::kPngCompressFailed));
    const int level = fast ? evaluation_level : final_level;
    Ranking ranking;
    ranking.fast = fast;
    ranking.final_level = final_level;

    // The heuristics often pick the same filters as another trial of the same candidate
    // (all None on many palette images, say). Such a trial makes the very bytes of the
    // earlier one, so it ranks right behind it and loses every tie: it is never compressed.
    // Two candidates can hold the same rows (two palette orders that come out alike, or a
    // grey ramp and its palette by luminance): the filters then choose alike and make the
    // same bytes, so the later candidate's trials repeat the earlier one's.
    const std::vector<std::size_t> pixels_of = same_pixels(candidates, skip_repeats);
    std::vector<std::vector<RowFilter>>& choices = ranking.choices;
    choices.resize(trials.size());
    // One pass over each candidate's rows serves all its trials' heuristics.
    tbb::parallel_for(std::size_t{0}, candidates.size(), [&](std::size_t c) {
        if (pixels_of[c] != c) return;
        std::vector<std::size_t> mine;
        std::vector<FilterStrategy> strategies;
        for (std::size_t i = 0; i < trials.size(); ++i)
            if (trials[i].candidate == c) {
                mine.push_back(i);
                strategies.push_back(trials[i].filter);
            }
        auto chosen = choose_row_filters(candidates[c], strategies);
        for (std::size_t k = 0; k < mine.size(); ++k) choices[mine[k]] = std::move(chosen[k]);
    });
    // A candidate that repeats another's rows takes the choices of the first trial of
    // that candidate with the same strategy, or works them out when there is none.
    for (std::size_t j = 0; j < trials.size(); ++j) {
        const std::size_t c = trials[j].candidate;
        if (pixels_of[c] == c) continue;
        for (std::size_t i = 0; i < trials.size() && choices[j].empty(); ++i)
            if (trials[i].candidate == pixels_of[c] && trials[i].filter == trials[j].filter) choices[j] = choices[i];
        if (choices[j].empty()) choices[j] = choose_row_filters(candidates[c], trials[j].filter);
    }
    std::vector<std::size_t>& same_as = ranking.same_as;
    same_as.resize(trials.size());
    for (std::size_t j = 0; j < trials.size(); ++j) {
        same_as[j] = j;
        if (!skip_repeats) continue;
        for (std::size_t i = 0; i < j; ++i)
            if (same_as[i] == i && pixels_of[trials[i].candidate] == pixels_of[trials[j].candidate] &&
                choices[i] == choices[j]) {
                same_as[j] = i;
                break;
            }
    }
    ranking.trials = trials;

    std::size_t largest = 1;
    for (const PngImage& candidate : candidates)
        largest = std::max(largest, std::size_t{candidate.height} * (candidate.row_bytes() + 1));
    // Each trial at work holds the filtered image and its stream: large images run fewer
    // side by side, never fewer than two.
    ranking.width = std::max<std::size_t>(2, trial_memory / (2 * largest));

    ranking.streams.resize(fast ? 0 : trials.size());
    std::vector<std::size_t>& sizes = ranking.sizes;
    sizes.assign(trials.size(), SIZE_MAX);
    for_each_limited(trials.size(), ranking.width, [&](std::size_t i) {
        if (same_as[i] != i) return;
        const auto filtered = filter_image(candidates[trials[i].candidate], choices[i]);
        if (fast) {  // the size is all the ranking needs
            if (auto size = zlib_compressed_size(filtered, level)) sizes[i] = *size;
            return;
        }
        auto zlib = zlib_compress(filtered, level);
        if (!zlib) return;
        sizes[i] = zlib->size();
        ranking.streams[i] = std::move(*zlib);
    });
    for (std::size_t j = 0; j < trials.size(); ++j) sizes[j] = sizes[same_as[j]];
    // Ranked by (size, trial index): a total order, so thread timing cannot change it.
    std::vector<std::size_t>& order = ranking.order;
    order.resize(trials.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return sizes[a] < sizes[b]; });
    if (sizes[order.front()] == SIZE_MAX) return fail(std::string(texts::kPngCompressFailed));
    return ranking;
}

Result<TrialResult> finish_trials(std::vector<PngImage>& candidates, Ranking& ranking) {
    const std::vector<std::size_t>& order = ranking.order;
    const std::vector<std::size_t>& sizes = ranking.sizes;
    // The front is never a repeat: its original has the same size and a lower index.
    if (!ranking.fast) return TrialResult{order.front(), std::move(*ranking.streams[order.front()])};

    // A quick level misjudges close trials now and then, so the best few are compressed at
    // the final level and compared again. A repeat among them would tie with its original,
    // which ranks before it, and lose.
    const std::size_t count = std::min<std::size_t>({kFinalists, order.size()});
    std::vector<std::optional<std::vector<std::uint8_t>>> finals(count);
    auto compressed = [&](std::size_t i) { return sizes[order[i]] != SIZE_MAX && ranking.same_as[order[i]] == order[i]; };
    // A candidate's pixels go once the last finalist that reads them is filtered.
    std::vector<std::atomic<std::size_t>> readers(candidates.size());
    for (std::size_t i = 0; i < count; ++i)
        if (compressed(i)) ++readers[ranking.trials[order[i]].candidate];
    for_each_limited(count, ranking.width, [&](std::size_t i) {
        if (!compressed(i)) return;
        const std::size_t t = order[i];
        PngImage& candidate = candidates[ranking.trials[t].candidate];
        auto filtered = filter_image(candidate, ranking.choices[t]);
        if (--readers[ranking.trials[t].candidate] == 0) std::vector<std::uint8_t>().swap(candidate.data);
        auto zlib = zlib_compress(filtered, ranking.final_level);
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

Result<TrialResult> evaluate_trials(const std::vector<PngImage>& candidates, const std::vector<Trial>& trials,
                                    bool fast, int evaluation_level, int final_level, bool skip_repeats,
                                    std::size_t trial_memory) {
    auto ranking = rank_trials(candidates, trials, fast, evaluation_level, final_level, skip_repeats, trial_memory);
    if (!ranking) return std::unexpected(ranking.error());
    std::vector<PngImage> finalists = candidates;
    return finish_trials(finalists, *ranking);
}

}  // namespace engine::png
