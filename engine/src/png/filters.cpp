#include "png/filters.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

namespace engine::png {

namespace {

std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

#if defined(__SSE2__)
constexpr std::size_t kLanes = 16;

__m128i load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void store(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

/// (a + b) / 2 rounded down, per byte: the rounded-up average less the bit it added.
__m128i floor_average(__m128i a, __m128i b) {
    return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

/// The Paeth predictor on eight 16-bit lanes holding bytes, with the scalar one's ties.
__m128i paeth_lanes(__m128i a, __m128i b, __m128i c) {
    const __m128i zero = _mm_setzero_si128();
    auto abs16 = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
    const __m128i pa = abs16(_mm_sub_epi16(b, c));                                  // |p - a|
    const __m128i pb = abs16(_mm_sub_epi16(a, c));                                  // |p - b|
    const __m128i pc = abs16(_mm_sub_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, c)));  // |p - c|
    const __m128i not_a = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i not_b = _mm_cmpgt_epi16(pb, pc);
    const __m128i b_or_c = _mm_or_si128(_mm_and_si128(not_b, c), _mm_andnot_si128(not_b, b));
    return _mm_or_si128(_mm_and_si128(not_a, b_or_c), _mm_andnot_si128(not_a, a));
}

__m128i paeth_bytes(__m128i a, __m128i b, __m128i c) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = paeth_lanes(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
    const __m128i high = paeth_lanes(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
    return _mm_packus_epi16(low, high);
}
#endif

/// The contribution -c·log2(c / length) of a byte value seen c times to a row's Shannon
/// bits, kept once worked out: the same double the sum would compute on the spot. Counts
/// beyond the table (rows of more than 64 KiB only) are worked out each time.
class EntropyTerms {
public:
    explicit EntropyTerms(std::size_t length)
        : m_length(static_cast<double>(length)),
          m_terms(std::min<std::size_t>(length, kMaxKept) + 1, std::numeric_limits<double>::quiet_NaN()) {}
    double operator()(std::uint32_t count) {
        if (count >= m_terms.size()) return term(count);
        double& kept = m_terms[count];
        if (std::isnan(kept)) kept = term(count);
        return kept;
    }

private:
    static constexpr std::size_t kMaxKept = 65536;
    double term(std::uint32_t count) const { return count * std::log2(static_cast<double>(count) / m_length); }

    double m_length;
    std::vector<double> m_terms;
};

/// Bits an order-0 entropy coder would need for the row, summed over byte values in
/// order. Every term adds a non-negative amount, so the sum never falls: once it reaches
/// bound the row cannot beat it, and the partial sum (at least bound) is returned.
double shannon_bits(const std::uint8_t* bytes, std::size_t length, EntropyTerms& terms, double bound) {
    std::uint32_t counts[256] = {};
    std::size_t i = 0;
    for (; i + 4 <= length; i += 4) {  // unrolled by hand: GCC leaves the loop alone at -O2
        ++counts[bytes[i]];
        ++counts[bytes[i + 1]];
        ++counts[bytes[i + 2]];
        ++counts[bytes[i + 3]];
    }
    for (; i < length; ++i) ++counts[bytes[i]];
    double bits = 0;
    for (std::size_t v = 0; v < 256; v += 16) {
        for (std::size_t k = v; k < v + 16; ++k)
            if (counts[k]) bits -= terms(counts[k]);
        if (bits >= bound) break;
    }
    return bits;
}

/// One bit a byte pair; what a score sets is cleared before the next score.
using PairSet = std::array<std::uint64_t, 65536 / 64>;

/// Distinct byte pairs of the row. The count never falls, so it stops once it reaches
/// bound (returning at least bound).
std::size_t distinct_bigrams(const std::uint8_t* bytes, std::size_t length, PairSet& seen, double bound) {
    constexpr std::size_t kCheckEvery = 64;
    // A pair is the two bytes read as one 16-bit word, in whatever byte order the machine
    // has: one load, and still one key for each pair, so the count is the same.
    auto pair_at = [bytes](std::size_t i) {
        std::uint16_t pair;
        std::memcpy(&pair, bytes + i - 1, sizeof pair);
        return std::size_t{pair};
    };
    std::size_t count = 0, end = std::min<std::size_t>(length, 1);
    while (end < length) {
        const std::size_t stop = std::min(length, end + kCheckEvery);
        for (; end < stop; ++end) {
            const std::size_t pair = pair_at(end);
            std::uint64_t& word = seen[pair >> 6];
            const std::uint64_t bit = std::uint64_t{1} << (pair & 63);
            count += (word & bit) == 0;
            word |= bit;
        }
        if (static_cast<double>(count) >= bound) break;
    }
    // Clear what was set: word by word for a short row, else the whole table at once,
    // which costs less than finding the pairs again.
    if (end > seen.size() / 4) {
        seen.fill(0);
    } else {
        for (std::size_t i = 1; i < end; ++i) seen[pair_at(i) >> 6] = 0;
    }
    return count;
}

}  // namespace

// Each filter has its own loop, split where the left neighbour starts to exist, so no
// byte pays for choosing the filter or testing for absent neighbours. Absent neighbours
// count as zero. With SSE2 sixteen bytes go at once (every input byte is a source byte,
// never an output one, so the lanes do not depend on each other); the scalar loops finish.
void filter_row(RowFilter filter, const std::uint8_t* row, const std::uint8_t* prev, std::size_t length,
                std::size_t stride, std::uint8_t* out) {
    const std::size_t lead = std::min(stride, length);
    std::size_t i = lead;
    switch (filter) {
        case RowFilter::None:
            std::copy(row, row + length, out);
            return;
        case RowFilter::Sub:
            std::copy(row, row + lead, out);
#if defined(__SSE2__)
            for (; i + kLanes <= length; i += kLanes) store(out + i, _mm_sub_epi8(load(row + i), load(row + i - stride)));
#endif
            for (; i < length; ++i) out[i] = static_cast<std::uint8_t>(row[i] - row[i - stride]);
            return;
        case RowFilter::Up:
            if (!prev) {
                std::copy(row, row + length, out);
                return;
            }
            i = 0;
#if defined(__SSE2__)
            for (; i + kLanes <= length; i += kLanes) store(out + i, _mm_sub_epi8(load(row + i), load(prev + i)));
#endif
            for (; i < length; ++i) out[i] = static_cast<std::uint8_t>(row[i] - prev[i]);
            return;
        case RowFilter::Average:
            if (!prev) {
                std::copy(row, row + lead, out);
#if defined(__SSE2__)
                for (; i + kLanes <= length; i += kLanes) {
                    const __m128i half = _mm_and_si128(_mm_srli_epi16(load(row + i - stride), 1), _mm_set1_epi8(0x7f));
                    store(out + i, _mm_sub_epi8(load(row + i), half));
                }
#endif
                for (; i < length; ++i) out[i] = static_cast<std::uint8_t>(row[i] - row[i - stride] / 2);
                return;
            }
            for (std::size_t k = 0; k < lead; ++k) out[k] = static_cast<std::uint8_t>(row[k] - prev[k] / 2);
#if defined(__SSE2__)
            for (; i + kLanes <= length; i += kLanes)
                store(out + i, _mm_sub_epi8(load(row + i), floor_average(load(row + i - stride), load(prev + i))));
#endif
            for (; i < length; ++i) out[i] = static_cast<std::uint8_t>(row[i] - (row[i - stride] + prev[i]) / 2);
            return;
        case RowFilter::Paeth:
            // Without an upper row Paeth predicts from the left alone, as Sub does; in the
            // first pixel of a row it predicts from above alone, as Up does.
            if (!prev) {
                filter_row(RowFilter::Sub, row, prev, length, stride, out);
                return;
            }
            for (std::size_t k = 0; k < lead; ++k) out[k] = static_cast<std::uint8_t>(row[k] - prev[k]);
#if defined(__SSE2__)
            for (; i + kLanes <= length; i += kLanes) {
                const __m128i predicted = paeth_bytes(load(row + i - stride), load(prev + i), load(prev + i - stride));
                store(out + i, _mm_sub_epi8(load(row + i), predicted));
            }
#endif
            for (; i < length; ++i)
                out[i] = static_cast<std::uint8_t>(row[i] - paeth(row[i - stride], prev[i], prev[i - stride]));
            return;
    }
}

void unfilter_row(RowFilter filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t length,
                  std::size_t stride) {
    // In place: the left neighbour read here is already unfiltered.
    const std::size_t lead = std::min(stride, length);
    switch (filter) {
        case RowFilter::None: return;
        case RowFilter::Sub:
            for (std::size_t i = lead; i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - stride]);
            return;
        case RowFilter::Up:
            if (!prev) return;
            for (std::size_t i = 0; i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prev[i]);
            return;
        case RowFilter::Average:
            if (!prev) {
                for (std::size_t i = lead; i < length; ++i)
                    row[i] = static_cast<std::uint8_t>(row[i] + row[i - stride] / 2);
                return;
            }
            for (std::size_t i = 0; i < lead; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prev[i] / 2);
            for (std::size_t i = lead; i < length; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + (row[i - stride] + prev[i]) / 2);
            return;
        case RowFilter::Paeth:
            if (!prev) {
                unfilter_row(RowFilter::Sub, row, prev, length, stride);
                return;
            }
            for (std::size_t i = 0; i < lead; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prev[i]);
            for (std::size_t i = lead; i < length; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + paeth(row[i - stride], prev[i], prev[i - stride]));
            return;
    }
}

std::vector<std::vector<RowFilter>> choose_row_filters(const PngImage& image,
                                                       std::span<const FilterStrategy> strategies) {
    std::vector<std::vector<RowFilter>> choices(strategies.size());
    bool bigrams = false, entropy = false;
    for (std::size_t s = 0; s < strategies.size(); ++s) {
        choices[s].assign(image.height, strategies[s] == FilterStrategy::Sub ? RowFilter::Sub : RowFilter::None);
        entropy |= strategies[s] == FilterStrategy::Entropy;
        bigrams |= strategies[s] == FilterStrategy::Bigrams;
    }
    if (!entropy && !bigrams) return choices;
    const std::size_t length = image.row_bytes();
    const std::size_t stride = image.filter_stride();
    // What a worker keeps from one share of rows to the next.
    struct Scratch {
        std::vector<std::uint8_t> trial;
        std::unique_ptr<PairSet> seen;
        std::optional<EntropyTerms> terms;
    };
    tbb::enumerable_thread_specific<Scratch> scratch;
    // Each row's choice depends on that row and the one above only, so rows are shared
    // out; each row is filtered five ways once, whatever number of heuristics score it.
    tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, image.height, 16),
                      [&](const tbb::blocked_range<std::uint32_t>& rows) {
        Scratch& mine = scratch.local();
        if (mine.trial.empty()) {
            mine.trial.resize(4 * length);
            if (bigrams) mine.seen = std::make_unique<PairSet>();
            if (entropy) mine.terms.emplace(length);
        }
        for (std::uint32_t y = rows.begin(); y < rows.end(); ++y) {
            const std::uint8_t* row = image.row(y);
            const std::uint8_t* prev = y > 0 ? image.row(y - 1) : nullptr;
            // None leaves the row as it is: scored in place, not copied.
            std::array<const std::uint8_t*, 5> filtered = {row};
            for (std::uint8_t f = 1; f <= 4; ++f) {
                std::uint8_t* out = mine.trial.data() + (f - 1) * length;
                filter_row(static_cast<RowFilter>(f), row, prev, length, stride, out);
                filtered[f] = out;
            }
            for (std::size_t s = 0; s < strategies.size(); ++s) {
                const FilterStrategy strategy = strategies[s];
                if (strategy != FilterStrategy::Entropy && strategy != FilterStrategy::Bigrams) continue;
                // The least score wins, ties going to the lower filter value, so the choice
                // is fixed for given pixels whatever the order the filters are scored in.
                // The filter of the row above goes first: neighbouring rows mostly agree,
                // so the best is low early and more scores stop short. A score stopped at
                // the best so far is not below it, and stops only where a tie would lose.
                const std::uint8_t first = y > rows.begin() ? static_cast<std::uint8_t>(choices[s][y - 1]) : 0;
                double best = 1e300;
                std::uint8_t chosen = 5;
                for (std::uint8_t k = 0; k <= 4; ++k) {
                    const std::uint8_t f = k == 0 ? first : k <= first ? k - 1 : k;
                    // A lower filter wins a tie, so it may stop only above the best.
                    const double bound = f < chosen ? std::nextafter(best, 1e301) : best;
                    const double score =
                        strategy == FilterStrategy::Entropy
                            ? shannon_bits(filtered[f], length, *mine.terms, bound)
                            : static_cast<double>(distinct_bigrams(filtered[f], length, *mine.seen, bound));
                    if (score < best || (score == best && f < chosen)) {
                        best = score;
                        chosen = f;
                    }
                }
                choices[s][y] = static_cast<RowFilter>(chosen);
            }
        }
    });
    return choices;
}

std::vector<RowFilter> choose_row_filters(const PngImage& image, FilterStrategy strategy) {
    return std::move(choose_row_filters(image, std::span<const FilterStrategy>(&strategy, 1)).front());
}

std::vector<std::uint8_t> filter_image(const PngImage& image, std::span<const RowFilter> choices) {
    const std::size_t length = image.row_bytes();
    const std::size_t stride = image.filter_stride();
    std::vector<std::uint8_t> out(image.height * (length + 1));
    for (std::uint32_t y = 0; y < image.height; ++y) {
        std::uint8_t* dest = out.data() + y * (length + 1);
        dest[0] = static_cast<std::uint8_t>(choices[y]);
        filter_row(choices[y], image.row(y), y > 0 ? image.row(y - 1) : nullptr, length, stride, dest + 1);
    }
    return out;
}

std::vector<std::uint8_t> filter_image(const PngImage& image, FilterStrategy strategy) {
    return filter_image(image, choose_row_filters(image, strategy));
}

}  // namespace engine::png
