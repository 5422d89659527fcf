#pragma once

#include <array>
#include <cstdint>

namespace engine::png {

/// One of the seven Adam7 passes: its first pixel and its steps.
struct Adam7Pass {
    std::uint32_t x0, y0, dx, dy;

    std::uint32_t width(std::uint32_t full) const { return full > x0 ? (full - x0 + dx - 1) / dx : 0; }
    std::uint32_t height(std::uint32_t full) const { return full > y0 ? (full - y0 + dy - 1) / dy : 0; }
};

inline constexpr std::array<Adam7Pass, 7> kAdam7 = {{
    {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2},
}};

/// Copies the pixels of one unfiltered pass (pass rows packed at their own row length)
/// to their places in the full image.
void scatter_pass(const Adam7Pass& pass, const std::uint8_t* pass_rows, std::uint32_t width, std::uint32_t height,
                  std::size_t bits_per_pixel, std::uint8_t* image, std::size_t image_row_bytes);

}  // namespace engine::png
