/*
 * Restores filtered rows one after another into out: each row's data is copied, then its filter is
 * undone in place.
 */
#include "png/read/unfilter.hpp"

#include <algorithm>
#include <string>

#include "error_texts.hpp"
#include "png/filters.hpp"

namespace engine::png {

Result<void> unfilter_rows(std::span<const std::uint8_t> filtered, std::size_t rows, std::size_t row_bytes,
                           std::size_t stride, std::uint8_t* out) {
    for (std::size_t y = 0; y < rows; ++y) {
        const std::uint8_t* src = filtered.data() + y * (row_bytes + 1);
        if (src[0] > 4) return fail(texts::fill(texts::kPngBadFilter, std::to_string(src[0])));
        std::uint8_t* row = out + y * row_bytes;
        std::copy_n(src + 1, row_bytes, row);
        // Rows go top to bottom because a filter may read the row above, which is already restored
        // in out. The first row gets no prior row.
        unfilter_row(static_cast<RowFilter>(src[0]), row, y > 0 ? row - row_bytes : nullptr, row_bytes, stride);
    }
    return {};
}

}  // namespace engine::png
