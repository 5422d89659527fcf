#include "png/filters.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace engine::png {

namespace {

std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

/// Bits an order-0 entropy coder would need for the row.
double shannon_bits(const std::uint8_t* bytes, std::size_t length) {
    std::uint32_t counts[256] = {};
    for (std::size_t i = 0; i < length; ++i) ++counts[bytes[i]];
    double bits = 0;
    for (std::uint32_t c : counts)
        if (c) bits -= c * std::log2(static_cast<double>(c) / static_cast<double>(length));
    return bits;
}

std::size_t distinct_bigrams(const std::uint8_t* bytes, std::size_t length, std::bitset<65536>& seen) {
    std::size_t count = 0;
    for (std::size_t i = 1; i < length; ++i) {
        const std::size_t pair = (std::size_t{bytes[i - 1]} << 8) | bytes[i];
        if (!seen[pair]) {
            seen.set(pair);
            ++count;
        }
    }
    // Clear only what was set, so a short row does not pay for the whole table.
    for (std::size_t i = 1; i < length; ++i) seen.reset((std::size_t{bytes[i - 1]} << 8) | bytes[i]);
    return count;
}

}  // namespace

// Each filter has its own loop, split where the left neighbour starts to exist, so no
// byte pays for choosing the filter or testing for absent neighbours. Absent neighbours
// count as zero.
void filter_row(RowFilter filter, const std::uint8_t* row, const std::uint8_t* prev, std::size_t length,
                std::size_t stride, std::uint8_t* out) {
    const std::size_t lead = std::min(stride, length);
    switch (filter) {
        case RowFilter::None:
            std::copy(row, row + length, out);
            return;
        case RowFilter::Sub:
            std::copy(row, row + lead, out);
            for (std::size_t i = lead; i < length; ++i) out[i] = static_cast<std::uint8_t>(row[i] - row[i - stride]);
            return;
        case RowFilter::Up:
            if (!prev) {
                std::copy(row, row + length, out);
                return;
            }
            for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<std::uint8_t>(row[i] - prev[i]);
            return;
        case RowFilter::Average:
            if (!prev) {
                std::copy(row, row + lead, out);
                for (std::size_t i = lead; i < length; ++i)
                    out[i] = static_cast<std::uint8_t>(row[i] - row[i - stride] / 2);
                return;
            }
            for (std::size_t i = 0; i < lead; ++i) out[i] = static_cast<std::uint8_t>(row[i] - prev[i] / 2);
            for (std::size_t i = lead; i < length; ++i)
                out[i] = static_cast<std::uint8_t>(row[i] - (row[i - stride] + prev[i]) / 2);
            return;
        case RowFilter::Paeth:
            // Without an upper row Paeth predicts from the left alone, as Sub does; in the
            // first pixel of a row it predicts from above alone, as Up does.
            if (!prev) {
                filter_row(RowFilter::Sub, row, prev, length, stride, out);
                return;
            }
            for (std::size_t i = 0; i < lead; ++i) out[i] = static_cast<std::uint8_t>(row[i] - prev[i]);
            for (std::size_t i = lead; i < length; ++i)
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
    bool bigrams = false, heuristic = false;
    for (std::size_t s = 0; s < strategies.size(); ++s) {
        choices[s].assign(image.height, strategies[s] == FilterStrategy::Sub ? RowFilter::Sub : RowFilter::None);
        heuristic |= strategies[s] == FilterStrategy::Entropy || strategies[s] == FilterStrategy::Bigrams;
        bigrams |= strategies[s] == FilterStrategy::Bigrams;
    }
    if (!heuristic) return choices;
    const std::size_t length = image.row_bytes();
    const std::size_t stride = image.filter_stride();
    // Each row's choice depends on that row and the one above only, so rows are shared
    // out; each row is filtered five ways once, whatever number of heuristics score it.
    tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, image.height, 16),
                      [&](const tbb::blocked_range<std::uint32_t>& rows) {
        std::vector<std::uint8_t> trial(5 * length);
        auto seen = bigrams ? std::make_unique<std::bitset<65536>>() : nullptr;
        for (std::uint32_t y = rows.begin(); y < rows.end(); ++y) {
            const std::uint8_t* row = image.row(y);
            const std::uint8_t* prev = y > 0 ? image.row(y - 1) : nullptr;
            for (std::uint8_t f = 0; f <= 4; ++f)
                filter_row(static_cast<RowFilter>(f), row, prev, length, stride, trial.data() + f * length);
            for (std::size_t s = 0; s < strategies.size(); ++s) {
                const FilterStrategy strategy = strategies[s];
                if (strategy != FilterStrategy::Entropy && strategy != FilterStrategy::Bigrams) continue;
                // Ties keep the lower filter value, so the choice is fixed for given pixels.
                double best = 1e300;
                for (std::uint8_t f = 0; f <= 4; ++f) {
                    const std::uint8_t* bytes = trial.data() + f * length;
                    const double score = strategy == FilterStrategy::Entropy
                                             ? shannon_bits(bytes, length)
                                             : static_cast<double>(distinct_bigrams(bytes, length, *seen));
                    if (score < best) {
                        best = score;
                        choices[s][y] = static_cast<RowFilter>(f);
                    }
                }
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
