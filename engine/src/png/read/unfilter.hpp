#pragma once

#include <cstdint>
#include <span>

#include "error.hpp"

namespace engine::png {

/// Undoes the row filters of `rows` rows, each a filter byte and row_bytes of data, and
/// packs the rows into out (rows × row_bytes). A filter byte above 4 is an error.
Result<void> unfilter_rows(std::span<const std::uint8_t> filtered, std::size_t rows, std::size_t row_bytes,
                           std::size_t stride, std::uint8_t* out);

}  // namespace engine::png
