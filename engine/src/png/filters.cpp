#include "png/filters.hpp"

#include <array>
#include <bitset>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace engine::png {

namespace {

std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

/// The filter's prediction of byte i from its left (a), upper (b) and upper-left (c)
/// neighbours; absent neighbours count as zero.
inline std::uint8_t predict(RowFilter filter, const std::uint8_t* row, const std::uint8_t* prev, std::size_t i,
                            std::size_t stride) {
    const std::uint8_t a = i >= stride ? row[i - stride] : 0;
    const std::uint8_t b = prev ? prev[i] : 0;
    const std::uint8_t c = (prev && i >= stride) ? prev[i - stride] : 0;
    switch (filter) {
        case RowFilter::None: return 0;
        case RowFilter::Sub: return a;
        case RowFilter::Up: return b;
        case RowFilter::Average: return static_cast<std::uint8_t>((a + b) / 2);
        case RowFilter::Paeth: return paeth(a, b, c);
    }
    return 0;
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

void filter_row(RowFilter filter, const std::uint8_t* row, const std::uint8_t* prev, std::size_t length,
                std::size_t stride, std::uint8_t* out) {
    for (std::size_t i = 0; i < length; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - predict(filter, row, prev, i, stride));
}

void unfilter_row(RowFilter filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t length,
                  std::size_t stride) {
    // In place: the left neighbour read by predict() is already unfiltered.
    for (std::size_t i = 0; i < length; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + predict(filter, row, prev, i, stride));
}

std::vector<std::uint8_t> filter_image(const PngImage& image, FilterStrategy strategy) {
    const std::size_t length = image.row_bytes();
    const std::size_t stride = image.filter_stride();
    std::vector<std::uint8_t> out(image.height * (length + 1));
    std::vector<std::uint8_t> trial(length);
    auto seen = std::make_unique<std::bitset<65536>>();
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.row(y);
        const std::uint8_t* prev = y > 0 ? image.row(y - 1) : nullptr;
        std::uint8_t* dest = out.data() + y * (length + 1);
        RowFilter chosen = RowFilter::None;
        if (strategy == FilterStrategy::Sub) {
            chosen = RowFilter::Sub;
        } else if (strategy == FilterStrategy::Entropy || strategy == FilterStrategy::Bigrams) {
            // Ties keep the lower filter value, so the choice is fixed for given pixels.
            double best = 1e300;
            for (std::uint8_t f = 0; f <= 4; ++f) {
                filter_row(static_cast<RowFilter>(f), row, prev, length, stride, trial.data());
                const double score = strategy == FilterStrategy::Entropy
                                         ? shannon_bits(trial.data(), length)
                                         : static_cast<double>(distinct_bigrams(trial.data(), length, *seen));
                if (score < best) {
                    best = score;
                    chosen = static_cast<RowFilter>(f);
                }
            }
        }
        dest[0] = static_cast<std::uint8_t>(chosen);
        filter_row(chosen, row, prev, length, stride, dest + 1);
    }
    return out;
}

}  // namespace engine::png
