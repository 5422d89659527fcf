#include "png/quantiser.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>

#include <tbb/parallel_for.h>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace engine::png {

namespace {

constexpr int kCycles = 100;               // learning cycles over the sample
constexpr double kRadiusDecrease = 1.0 / 30;
constexpr double kBeta = 1.0 / 1024;       // frequency learning rate
constexpr double kGamma = 1024;            // bias scale
constexpr std::size_t kSmallImage = 503;   // below this, learn from every pixel in order
constexpr int kRefinePasses = 4;

std::size_t prime_step(std::size_t pixels) {
    for (std::size_t prime : {499u, 491u, 487u})
        if (pixels % prime != 0) return prime;
    return 503;
}

}  // namespace

NeuQuant::NeuQuant(const PixelView& rgba, int sampling_factor, std::size_t colours) {
    colours = std::clamp<std::size_t>(colours, 1, 256);
    sampling_factor = std::clamp(sampling_factor, 1, 30);
    for (auto& channel : m_network) channel.resize(colours);
    // Start on the grey-and-alpha diagonal, as the published method does.
    for (std::size_t i = 0; i < colours; ++i) {
        const double v = (static_cast<double>(i) * 256.0) / static_cast<double>(colours);
        for (auto& channel : m_network) channel[i] = v;
    }
    if (rgba.size() >= 1) {
        learn(rgba, sampling_factor);
        refine(rgba, sampling_factor);
    }
    build_map();
}

void NeuQuant::learn(const PixelView& rgba, int sampling_factor) {
    const std::size_t netsize = m_network[0].size();
    const std::size_t pixels = rgba.size();
    std::vector<double> freq(netsize, 1.0 / static_cast<double>(netsize));
    std::vector<double> bias(netsize, 0.0);

    std::size_t step = prime_step(pixels);
    if (pixels < kSmallImage) {
        sampling_factor = 1;
        step = 1;
    }
    const double alpha_decrease = 30.0 + (sampling_factor - 1) / 3.0;
    const std::size_t samples = std::max<std::size_t>(1, pixels / static_cast<std::size_t>(sampling_factor));
    const std::size_t delta = std::max<std::size_t>(1, samples / kCycles);

    double alpha = 1.0;
    double radius = static_cast<double>(netsize) / 8.0;
    std::vector<double> radpower;
    auto set_radius = [&](int rad) {
        radpower.assign(static_cast<std::size_t>(std::max(rad, 0)), 0.0);
        for (int k = 0; k < rad; ++k)
            radpower[static_cast<std::size_t>(k)] = alpha * (double(rad) * rad - double(k) * k) / (double(rad) * rad);
    };
    auto rad_of = [](double r) {
        const int rad = static_cast<int>(r);
        return rad <= 1 ? 0 : rad;
    };
    int rad = rad_of(radius);
    set_radius(rad);

    std::size_t pos = 0;
    for (std::size_t i = 0; i < samples;) {
        const Rgba pixel = rgba[pos];
        const double p[4] = {double(pixel[0]), double(pixel[1]), double(pixel[2]), double(pixel[3])};
        // Contest: the nearest neuron learns; the biased winner moves, so rarely winning
        // neurons get a chance and none is left unused.
        const auto [best_index, best_biased_index] = contest(p, freq.data(), bias.data());
        freq[best_index] += kBeta;
        bias[best_index] -= kBeta * kGamma;

        const std::size_t j = best_biased_index;
        for (int c = 0; c < 4; ++c) m_network[c][j] -= alpha * (m_network[c][j] - p[c]);
        if (rad > 0) {
            // The neighbours k = 1 .. rad - 1 each way within the ring's ends, a channel at a
            // time: each neuron moves once, by the same expression, so the order is free.
            const std::size_t reach = static_cast<std::size_t>(rad) - 1;
            const std::size_t up = std::min(reach, netsize - 1 - j), down = std::min(reach, j);
            for (int c = 0; c < 4; ++c) {
                double* w = m_network[c].data();
                const double target = p[c];
                for (std::size_t k = 1; k <= up; ++k) w[j + k] -= radpower[k] * (w[j + k] - target);
                for (std::size_t k = 1; k <= down; ++k) w[j - k] -= radpower[k] * (w[j - k] - target);
            }
        }

        pos = (pos + step) % pixels;
        ++i;
        if (i % delta == 0) {
            alpha -= alpha / alpha_decrease;
            radius -= radius * kRadiusDecrease;
            rad = rad_of(radius);
            set_radius(rad);
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
namespace {

/// Least value first, then the lower neuron: what one loop in order keeps.
void merge_lanes(const double (&values)[4], const double (&indices)[4], double& value, double& at) {
    int pick = 0;
    for (int k = 1; k < 4; ++k)
        if (values[k] < values[pick] || (values[k] == values[pick] && indices[k] < indices[pick])) pick = k;
    value = values[pick];
    at = indices[pick];
}

/// The contest's loop four neurons at a time where the processor has AVX2; the same
/// operations as two at a time (no fused multiply-add), so the same doubles. Fills
/// best, index, best_biased, biased_index for neurons [0, count), count a multiple of 4.
__attribute__((target("avx2"))) void contest_avx2(const double* const (&w)[4], std::size_t count, const double (&p)[4],
                                                  double* freq, double* bias, double beta_value,
                                                  double gamma_value, double (&out)[4]) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d beta = _mm256_set1_pd(beta_value), gamma = _mm256_set1_pd(gamma_value);
    const __m256d p0 = _mm256_set1_pd(p[0]), p1 = _mm256_set1_pd(p[1]), p2 = _mm256_set1_pd(p[2]),
                  p3 = _mm256_set1_pd(p[3]);
    __m256d lane_best = _mm256_set1_pd(std::numeric_limits<double>::max()), lane_biased = lane_best;
    __m256d lane_index = _mm256_setzero_pd(), lane_biased_index = lane_index;
    __m256d index = _mm256_set_pd(3.0, 2.0, 1.0, 0.0);
    const __m256d four = _mm256_set1_pd(4.0);
    for (std::size_t n = 0; n < count; n += 4) {
        const __m256d w0 = _mm256_loadu_pd(w[0] + n), w1 = _mm256_loadu_pd(w[1] + n);
        const __m256d w2 = _mm256_loadu_pd(w[2] + n), w3 = _mm256_loadu_pd(w[3] + n);
        __m256d dist = _mm256_andnot_pd(sign, _mm256_sub_pd(w0, p0));
        dist = _mm256_add_pd(dist, _mm256_andnot_pd(sign, _mm256_sub_pd(w1, p1)));
        dist = _mm256_add_pd(dist, _mm256_andnot_pd(sign, _mm256_sub_pd(w2, p2)));
        dist = _mm256_add_pd(dist, _mm256_andnot_pd(sign, _mm256_sub_pd(w3, p3)));
        const __m256d closer = _mm256_cmp_pd(dist, lane_best, _CMP_LT_OQ);
        lane_best = _mm256_min_pd(dist, lane_best);
        lane_index = _mm256_blendv_pd(lane_index, index, closer);
        const __m256d b = _mm256_loadu_pd(bias + n), f = _mm256_loadu_pd(freq + n);
        const __m256d biased = _mm256_sub_pd(dist, b);
        const __m256d closer_biased = _mm256_cmp_pd(biased, lane_biased, _CMP_LT_OQ);
        lane_biased = _mm256_min_pd(biased, lane_biased);
        lane_biased_index = _mm256_blendv_pd(lane_biased_index, index, closer_biased);
        const __m256d betafreq = _mm256_mul_pd(f, beta);
        _mm256_storeu_pd(freq + n, _mm256_sub_pd(f, betafreq));
        _mm256_storeu_pd(bias + n, _mm256_add_pd(b, _mm256_mul_pd(betafreq, gamma)));
        index = _mm256_add_pd(index, four);
    }
    double values[4], indices[4];
    _mm256_storeu_pd(values, lane_best);
    _mm256_storeu_pd(indices, lane_index);
    merge_lanes(values, indices, out[0], out[1]);
    _mm256_storeu_pd(values, lane_biased);
    _mm256_storeu_pd(indices, lane_biased_index);
    merge_lanes(values, indices, out[2], out[3]);
}

const bool kHaveAvx2 = __builtin_cpu_supports("avx2");

}  // namespace
#endif

namespace {
std::atomic<ContestLoop> g_contest_loop{ContestLoop::widest};
}  // namespace

void use_contest_loop(ContestLoop loop) { g_contest_loop.store(loop, std::memory_order_relaxed); }

std::pair<std::size_t, std::size_t> NeuQuant::contest(const double (&p)[4], double* freq, double* bias) {
    // Each neuron's sums are made in the published order, two neurons at a time; each lane
    // keeps its first least value and the lanes are merged lower index first on a tie, so
    // the winners are those of one loop over the neurons.
    const std::size_t netsize = m_network[0].size();
    std::size_t n = 0;
    double best = std::numeric_limits<double>::max(), best_biased = best;
    std::size_t best_index = 0, best_biased_index = 0;
    [[maybe_unused]] const ContestLoop loop = g_contest_loop.load(std::memory_order_relaxed);
#if defined(__x86_64__) && defined(__GNUC__)
    if (loop == ContestLoop::widest && kHaveAvx2 && netsize >= 4) {
        double out[4];
        n = netsize / 4 * 4;
        const double* const channels[4] = {m_network[0].data(), m_network[1].data(), m_network[2].data(),
                                           m_network[3].data()};
        contest_avx2(channels, n, p, freq, bias, kBeta, kGamma, out);
        best = out[0];
        best_index = static_cast<std::size_t>(out[1]);
        best_biased = out[2];
        best_biased_index = static_cast<std::size_t>(out[3]);
    }
#endif
#if defined(__SSE2__)
    if (loop != ContestLoop::scalar && n == 0 && netsize >= 2) {
        const __m128d sign = _mm_set1_pd(-0.0);
        const __m128d beta = _mm_set1_pd(kBeta), gamma = _mm_set1_pd(kGamma);
        const __m128d p0 = _mm_set1_pd(p[0]), p1 = _mm_set1_pd(p[1]), p2 = _mm_set1_pd(p[2]), p3 = _mm_set1_pd(p[3]);
        __m128d lane_best = _mm_set1_pd(best), lane_biased = lane_best;
        __m128d lane_index = _mm_setzero_pd(), lane_biased_index = lane_index;
        __m128d index = _mm_set_pd(1.0, 0.0);
        const __m128d two = _mm_set1_pd(2.0);
        for (; n + 2 <= netsize; n += 2) {
            const __m128d w0 = _mm_loadu_pd(m_network[0].data() + n), w1 = _mm_loadu_pd(m_network[1].data() + n);
            const __m128d w2 = _mm_loadu_pd(m_network[2].data() + n), w3 = _mm_loadu_pd(m_network[3].data() + n);
            __m128d dist = _mm_andnot_pd(sign, _mm_sub_pd(w0, p0));
            dist = _mm_add_pd(dist, _mm_andnot_pd(sign, _mm_sub_pd(w1, p1)));
            dist = _mm_add_pd(dist, _mm_andnot_pd(sign, _mm_sub_pd(w2, p2)));
            dist = _mm_add_pd(dist, _mm_andnot_pd(sign, _mm_sub_pd(w3, p3)));
            const __m128d closer = _mm_cmplt_pd(dist, lane_best);
            lane_best = _mm_min_pd(dist, lane_best);
            lane_index = _mm_or_pd(_mm_and_pd(closer, index), _mm_andnot_pd(closer, lane_index));
            const __m128d b = _mm_loadu_pd(bias + n), f = _mm_loadu_pd(freq + n);
            const __m128d biased = _mm_sub_pd(dist, b);
            const __m128d closer_biased = _mm_cmplt_pd(biased, lane_biased);
            lane_biased = _mm_min_pd(biased, lane_biased);
            lane_biased_index =
                _mm_or_pd(_mm_and_pd(closer_biased, index), _mm_andnot_pd(closer_biased, lane_biased_index));
            const __m128d betafreq = _mm_mul_pd(f, beta);
            _mm_storeu_pd(freq + n, _mm_sub_pd(f, betafreq));
            _mm_storeu_pd(bias + n, _mm_add_pd(b, _mm_mul_pd(betafreq, gamma)));
            index = _mm_add_pd(index, two);
        }
        // Least value first, then the lower neuron: what one loop in order keeps.
        double values[2], indices[2];
        auto merge = [&](__m128d v, __m128d i, double& out, std::size_t& out_index) {
            _mm_storeu_pd(values, v);
            _mm_storeu_pd(indices, i);
            const int k = values[1] < values[0] || (values[1] == values[0] && indices[1] < indices[0]) ? 1 : 0;
            out = values[k];
            out_index = static_cast<std::size_t>(indices[k]);
        };
        merge(lane_best, lane_index, best, best_index);
        merge(lane_biased, lane_biased_index, best_biased, best_biased_index);
    }
#endif
    for (; n < netsize; ++n) {
        const double dist = std::abs(m_network[0][n] - p[0]) + std::abs(m_network[1][n] - p[1]) +
                            std::abs(m_network[2][n] - p[2]) + std::abs(m_network[3][n] - p[3]);
        if (dist < best) {
            best = dist;
            best_index = n;
        }
        const double biased = dist - bias[n];
        if (biased < best_biased) {
            best_biased = biased;
            best_biased_index = n;
        }
        const double betafreq = freq[n] * kBeta;
        freq[n] -= betafreq;
        bias[n] += betafreq * kGamma;
    }
    return {best_index, best_biased_index};
}

namespace {

// (distance, pixel) packed in one word, ordered so that a greater key is a worse-served
// pixel: distance first, then the earlier pixel. A distance fits in 18 bits (4 × 255²), a
// pixel index in 40.
constexpr unsigned kPixelBits = 40;
constexpr std::uint64_t kPixelMask = (std::uint64_t{1} << kPixelBits) - 1;
std::uint64_t pack(int d, std::size_t i) {
    return (static_cast<std::uint64_t>(d) << kPixelBits) | (kPixelMask - static_cast<std::uint64_t>(i));
}
std::size_t pixel_of(std::uint64_t key) { return static_cast<std::size_t>(kPixelMask - (key & kPixelMask)); }

/// Sampled pixels a refinement chunk covers, and the worst-served it keeps.
constexpr std::size_t kRefineChunk = std::size_t{1} << 16;
constexpr std::size_t kKeptWorst = 1024;

/// One chunk's share of a refinement pass: integer sums (exact in any order, so chunks
/// add up to what one loop gives) and its worst-served pixels.
struct RefineChunk {
    std::vector<std::array<std::uint64_t, 4>> sums;
    std::vector<std::size_t> counts;
    std::vector<std::uint64_t> worst;  ///< its greatest keys, all of them when not cut
    bool cut = false;                  ///< worst holds only the greatest kKeptWorst
};

}  // namespace

void NeuQuant::refine(const PixelView& rgba, int sampling_factor) {
    // Nearest-mean passes over the share of pixels the network learned from: each colour
    // moves to the mean of the pixels it stands for, which training's shrinking steps leave
    // slightly short of. A colour that stands for no pixel moves to the pixel worst served,
    // so an image of few colours gets each of them exactly.
    const std::size_t pixels = rgba.size();
    const std::size_t stride = pixels < kSmallImage ? 1 : static_cast<std::size_t>(sampling_factor);
    const std::size_t samples = (pixels + stride - 1) / stride;
    const std::size_t netsize = m_network[0].size();
    const std::size_t chunk_count = (samples + kRefineChunk - 1) / kRefineChunk;
    std::vector<RefineChunk> chunks(chunk_count);
    const auto worse = [](std::uint64_t a, std::uint64_t b) { return a > b; };
    // Maps samples [first, last) onto the current map; keep == 0 keeps every d > 0.
    auto map_samples = [&](std::size_t first, std::size_t last, RefineChunk& chunk, std::size_t keep) {
        chunk.sums.assign(netsize, {0, 0, 0, 0});
        chunk.counts.assign(netsize, 0);
        chunk.worst.clear();
        chunk.cut = false;
        // Runs of one colour are common in graphics, repeats in photographs; the map is
        // fixed within a pass.
        CachedSearch cached(m_search);
        Rgba last_colour{};
        std::uint8_t last_index = 0;
        bool have_last = false;
        for (std::size_t s = first; s < last; ++s) {
            const std::size_t i = s * stride;
            const Rgba colour = rgba[i];
            if (!have_last || colour != last_colour) {
                last_index = cached(colour);
                last_colour = colour;
                have_last = true;
            }
            const std::uint8_t n = last_index;
            int d = 0;
            for (int c = 0; c < 4; ++c) {
                chunk.sums[n][c] += colour[c];
                d += (int(m_map[n][c]) - colour[c]) * (int(m_map[n][c]) - colour[c]);
            }
            ++chunk.counts[n];
            if (d > 0) chunk.worst.push_back(pack(d, i));
        }
        if (keep != 0 && chunk.worst.size() > keep) {
            std::nth_element(chunk.worst.begin(), chunk.worst.begin() + static_cast<std::ptrdiff_t>(keep - 1),
                             chunk.worst.end(), worse);
            chunk.worst.resize(keep);
            chunk.cut = true;
        }
        chunk.worst.shrink_to_fit();
    };
    std::vector<std::uint64_t> worst;
    for (int pass = 0; pass < kRefinePasses; ++pass) {
        build_map();
        tbb::parallel_for(std::size_t{0}, chunk_count, [&](std::size_t k) {
            map_samples(k * kRefineChunk, std::min(samples, (k + 1) * kRefineChunk), chunks[k], kKeptWorst);
        });
        std::vector<std::array<std::uint64_t, 4>> sums(netsize, {0, 0, 0, 0});
        std::vector<std::size_t> counts(netsize, 0);
        // Every key above the highest cut is kept by its chunk: the merged head is exact
        // down to it.
        std::uint64_t exact_above = 0;
        bool any_cut = false;
        worst.clear();
        for (RefineChunk& chunk : chunks) {
            for (std::size_t n = 0; n < netsize; ++n) {
                for (int c = 0; c < 4; ++c) sums[n][c] += chunk.sums[n][c];
                counts[n] += chunk.counts[n];
            }
            if (chunk.cut) {
                const std::uint64_t lowest = *std::min_element(chunk.worst.begin(), chunk.worst.end());
                exact_above = any_cut ? std::max(exact_above, lowest) : lowest;
                any_cut = true;
            }
            worst.insert(worst.end(), chunk.worst.begin(), chunk.worst.end());
            chunk.worst = {};
        }
        // The integer sums are below 2^53, so these are the sums one loop of doubles makes.
        for (std::size_t n = 0; n < netsize; ++n)
            if (counts[n] > 0)
                for (int c = 0; c < 4; ++c)
                    m_network[c][n] = static_cast<double>(sums[n][c]) / static_cast<double>(counts[n]);

        // Worst first, earlier pixels first among equals; one neuron per distinct colour.
        const std::size_t unused = static_cast<std::size_t>(std::count(counts.begin(), counts.end(), std::size_t{0}));
        if (unused == 0) continue;
        std::sort(worst.begin(), worst.end(), worse);
        if (any_cut) {
            // Only the keys at or above the highest cut are known to be all there.
            worst.erase(std::find_if(worst.begin(), worst.end(), [&](std::uint64_t k) { return k < exact_above; }),
                        worst.end());
        }
        const auto assign = [&](const std::vector<std::uint64_t>& order, bool complete) {
            std::vector<Rgba> taken;
            std::vector<std::pair<std::size_t, Rgba>> moves;
            std::size_t next = 0;
            for (std::size_t n = 0; n < netsize; ++n) {
                if (counts[n] > 0) continue;
                bool found = false;
                while (next < order.size()) {
                    const Rgba colour = rgba[pixel_of(order[next++])];
                    if (std::find(taken.begin(), taken.end(), colour) != taken.end()) continue;
                    taken.push_back(colour);
                    moves.emplace_back(n, colour);
                    found = true;
                    break;
                }
                // Past the known head the answer may lie in what the chunks left out.
                if (!found && !complete) return false;
                if (!found) break;
            }
            for (const auto& [n, colour] : moves)
                for (int c = 0; c < 4; ++c) m_network[c][n] = colour[c];
            return true;
        };
        if (assign(worst, !any_cut)) continue;
        // Many repeats among the worst: list every pixel of this pass's map, as one loop does.
        worst.clear();
        RefineChunk all;
        map_samples(0, samples, all, 0);
        worst = std::move(all.worst);
        std::sort(worst.begin(), worst.end(), worse);
        assign(worst, true);
    }
}

void NeuQuant::build_map() {
    m_map.resize(m_network[0].size());
    for (std::size_t n = 0; n < m_network[0].size(); ++n)
        for (int c = 0; c < 4; ++c)
            m_map[n][c] = static_cast<std::uint8_t>(std::clamp(std::lround(m_network[c][n]), 0L, 255L));
    m_search = ColourSearch(m_map);
}

ColourSearch::ColourSearch(std::span<const Rgba> map) : m_map(map.begin(), map.end()) {
    // The axis along which the entries spread most, measured as the variance the bound
    // sees (axis variance over its weight): the wider the spread, the sooner a walk stops.
    constexpr int kWeights[3] = {1, 3, 4};
    double best_spread = -1;
    int best_axis = 0;
    for (int axis = 0; axis < 3; ++axis) {
        m_axis = axis;
        double sum = 0, squares = 0;
        for (const Rgba& e : m_map) {
            const double k = key(e);
            sum += k;
            squares += k * k;
        }
        const double n = std::max<double>(1, static_cast<double>(m_map.size()));
        const double spread = (squares / n - (sum / n) * (sum / n)) / kWeights[axis];
        if (spread > best_spread) {
            best_spread = spread;
            best_axis = axis;
        }
    }
    m_axis = best_axis;
    m_weight = kWeights[best_axis];

    std::vector<std::uint8_t> order(m_map.size());
    std::iota(order.begin(), order.end(), std::uint8_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint8_t a, std::uint8_t b) { return key(m_map[a]) < key(m_map[b]); });
    m_blocks = (order.size() + kBlock - 1) / kBlock;
    // Padding: far enough that its distance beats no real entry's (at most 4 × 255²).
    constexpr float kFar = 4096;
    m_channels.assign(m_blocks * kBlock * 4, kFar);
    for (std::size_t pos = 0; pos < order.size(); ++pos) {
        const std::uint8_t i = order[pos];
        m_keys.push_back(key(m_map[i]));
        m_indices.push_back(i);
        for (std::size_t c = 0; c < 4; ++c)
            m_channels[(pos / kBlock * 4 + c) * kBlock + pos % kBlock] = static_cast<float>(m_map[i][c]);
    }
    const int top = m_axis == 0 ? 255 : m_axis == 1 ? 765 : 1020;
    m_start.resize(static_cast<std::size_t>(top) + 2);
    std::size_t pos = 0;
    for (int k = 0; k <= top + 1; ++k) {
        while (pos < m_keys.size() && m_keys[pos] < k) ++pos;
        m_start[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(pos);
    }
}

namespace {

/// Squared distances from the query to one block's four entries; returns a mask of the
/// entries at most `bound` away (bit k for entry k).
inline int block_distances(const float* block, const float (&query)[4], float bound, float (&out)[4]) {
#if defined(__SSE2__)
    __m128 sum = _mm_setzero_ps();
    for (int c = 0; c < 4; ++c) {
        const __m128 d = _mm_sub_ps(_mm_loadu_ps(block + c * 4), _mm_set1_ps(query[c]));
        sum = _mm_add_ps(sum, _mm_mul_ps(d, d));
    }
    _mm_storeu_ps(out, sum);
    return _mm_movemask_ps(_mm_cmple_ps(sum, _mm_set1_ps(bound)));
#else
    int mask = 0;
    for (int k = 0; k < 4; ++k) out[k] = 0;
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) {
            const float d = block[c * 4 + k] - query[c];
            out[k] += d * d;
        }
    for (int k = 0; k < 4; ++k) mask |= (out[k] <= bound) << k;
    return mask;
#endif
}

}  // namespace

std::uint8_t ColourSearch::nearest(const Rgba& colour, std::uint8_t hint) const {
    const std::size_t size = m_keys.size();
    if (size == 0) return 0;
    if (hint >= m_map.size()) hint = 0;
    // Starting from the hint's distance only tightens the bound sooner: every entry at
    // that distance or closer is still visited, so ties still go to the lower index.
    int best = 0;
    for (int c = 0; c < 4; ++c) best += (int(m_map[hint][c]) - int(colour[c])) * (int(m_map[hint][c]) - int(colour[c]));
    std::uint8_t best_index = hint;
    const float query[4] = {float(colour[0]), float(colour[1]), float(colour[2]), float(colour[3])};
    auto consider = [&](std::size_t block) {
        float d[4];
        int near = block_distances(m_channels.data() + block * kBlock * 4, query, static_cast<float>(best), d);
        // Most blocks hold nothing as near as the best so far.
        while (near != 0) {
            const int k = std::countr_zero(static_cast<unsigned>(near));
            near &= near - 1;
            const int dist = static_cast<int>(d[k]);
            const std::size_t pos = block * kBlock + static_cast<std::size_t>(k);
            const std::uint8_t index = m_indices[pos];
            if (dist < best || (dist == best && index < best_index)) {
                best = dist;
                best_index = index;
            }
        }
    };
    const int query_key = key(colour);
    // Blocks from the query's outwards; a block's nearest key bounds all of its entries.
    std::size_t up = m_start[static_cast<std::size_t>(query_key)] / kBlock;
    std::size_t down = up;
    while (up < m_blocks || down > 0) {
        if (up < m_blocks) {
            const int dk = m_keys[up * kBlock] - query_key;
            if (dk > 0 && dk * dk > m_weight * best) up = m_blocks;
            else consider(up++);
        }
        if (down > 0) {
            const int dk = query_key - m_keys[down * kBlock - 1];
            if (dk * dk > m_weight * best) down = 0;
            else consider(--down);
        }
    }
    return best_index;
}

}  // namespace engine::png
