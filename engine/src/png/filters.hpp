#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "png/png_image.hpp"

namespace engine::png {

/// The five PNG row filters, by the value of a row's filter byte.
enum class RowFilter : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

/// How the optimiser picks the filter of each row.
enum class FilterStrategy : std::uint8_t {
    None,        ///< every row unfiltered
    Sub,         ///< every row Sub
    Entropy,     ///< per row, the filter whose bytes have the least Shannon entropy
    Bigrams,     ///< per row, the filter whose bytes hold the fewest distinct byte pairs
};

/// Filters one row into out (row_bytes long, no filter byte); prev is null on the first row.
void filter_row(RowFilter filter, const std::uint8_t* row, const std::uint8_t* prev, std::size_t length,
                std::size_t stride, std::uint8_t* out);

/// Reverses filter_row in place; prev is null on the first row.
void unfilter_row(RowFilter filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t length,
                  std::size_t stride);

/// The filter of each row under the strategy.
std::vector<RowFilter> choose_row_filters(const PngImage& image, FilterStrategy strategy);
/// The same for several strategies at once, one list a strategy, in their order.
std::vector<std::vector<RowFilter>> choose_row_filters(const PngImage& image,
                                                       std::span<const FilterStrategy> strategies);

/// The image's rows each preceded by its filter byte, as IDAT carries them; choices holds
/// one filter a row.
std::vector<std::uint8_t> filter_image(const PngImage& image, std::span<const RowFilter> choices);
std::vector<std::uint8_t> filter_image(const PngImage& image, FilterStrategy strategy);

}  // namespace engine::png
