/*
 * Places the pixels of one decoded Adam7 pass into the full image. Pass pixel (px, py) goes to
 * column x0 + px·dx of row y0 + py·dy. Pixels of whole bytes are copied byte for byte; smaller
 * ones are moved bit by bit, most significant bits first within each byte.
 */
#include "png/read/deinterlace.hpp"

#include <algorithm>
#include <cstddef>

namespace engine::png {

void scatter_pass(const Adam7Pass& pass, const std::uint8_t* pass_rows, std::uint32_t width, std::uint32_t height,
                  std::size_t bits_per_pixel, std::uint8_t* image, std::size_t image_row_bytes) {
    const std::uint32_t pw = pass.width(width), ph = pass.height(height);
    const std::size_t pass_row_bytes = (std::size_t{pw} * bits_per_pixel + 7) / 8;
    for (std::uint32_t py = 0; py < ph; ++py) {
        const std::uint8_t* src = pass_rows + py * pass_row_bytes;
        std::uint8_t* dest = image + (std::size_t{pass.y0} + std::size_t{py} * pass.dy) * image_row_bytes;
        for (std::uint32_t px = 0; px < pw; ++px) {
            // Example: pass {1, 0, 2, 2} over width 5 has (5 - 1 + 1) / 2 = 2 pixels, which land
            // at x = 1 and x = 3.
            const std::size_t x = pass.x0 + std::size_t{px} * pass.dx;
            if (bits_per_pixel >= 8) {
                const std::size_t bytes = bits_per_pixel / 8;
                std::copy_n(src + px * bytes, bytes, dest + x * bytes);
            } else {
                const std::size_t sbit = std::size_t{px} * bits_per_pixel, dbit = x * bits_per_pixel;
                const unsigned mask = (1u << bits_per_pixel) - 1;
                const unsigned value = (src[sbit / 8] >> (8 - bits_per_pixel - sbit % 8)) & mask;
                const unsigned shift = static_cast<unsigned>(8 - bits_per_pixel - dbit % 8);
                // Only this pixel's bits are cleared before setting them, so neighbours written by
                // other passes survive. With 2 bits at dbit 6, the shift is 0.
                dest[dbit / 8] = static_cast<std::uint8_t>((dest[dbit / 8] & ~(mask << shift)) | (value << shift));
            }
        }
    }
}

}  // namespace engine::png
