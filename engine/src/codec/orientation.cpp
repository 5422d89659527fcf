/*
 * Reorients decoded pixels for Exif orientations 2 to 8 by copying every pixel into a new buffer
 * of the same size, swapping width and height for 5 to 8. It also converts an AVIF rotation and
 * mirror into the equivalent Exif orientation, so that both formats share the same pixel path.
 */
#include "codec/orientation.hpp"

#include <cstring>

namespace engine {

DecodedImage apply_orientation(DecodedImage image, int orientation) {
    // Orientation 1 and every out-of-range value return the image untouched, without copying.
    if (orientation < 2 || orientation > 8) return image;
    const std::size_t w = image.width, h = image.height, bpp = image.bytes_per_pixel();
    const bool swaps = orientation >= 5;
    const std::size_t out_w = swaps ? h : w, out_h = swaps ? w : h;
    std::vector<std::uint8_t> out(image.pixels.size());
    // Walks the output pixels and, for each one, picks the source pixel that lands there.
    for (std::size_t dy = 0; dy < out_h; ++dy)
        for (std::size_t dx = 0; dx < out_w; ++dx) {
            std::size_t sx = dx, sy = dy;
            switch (orientation) {
            case 2: sx = w - 1 - dx; break;
            case 3: sx = w - 1 - dx; sy = h - 1 - dy; break;
            case 4: sy = h - 1 - dy; break;
            case 5: sx = dy; sy = dx; break;                   // transpose
            // For w=4 and h=3, output (0,0) takes source (0,2), the bottom-left pixel, as a
            // clockwise turn requires.
            case 6: sx = dy; sy = h - 1 - dx; break;           // turn clockwise
            case 7: sx = w - 1 - dy; sy = h - 1 - dx; break;   // transverse
            case 8: sx = w - 1 - dy; sy = dx; break;           // turn anticlockwise
            }
            // Source offsets use the source width w, and destination offsets use the output width
            // out_w.
            std::memcpy(out.data() + (dy * out_w + dx) * bpp, image.pixels.data() + (sy * w + sx) * bpp, bpp);
        }
    image.pixels = std::move(out);
    image.width = static_cast<std::uint32_t>(out_w);
    image.height = static_cast<std::uint32_t>(out_h);
    return image;
}

int orientation_from_avif(int anticlockwise_quarter_turns, int mirror_mode) {
    // Every orientation is a clockwise turn by r quarters, then optionally a left-right mirror.
    int clockwise = (4 - (anticlockwise_quarter_turns & 3)) & 3;
    bool mirror = false;
    // Mirror modes other than 0 and 1, including negative ones, mean no mirror.
    if (mirror_mode == 1) {
        mirror = true;
    } else if (mirror_mode == 0) {  // top-bottom mirror = half turn + left-right mirror
        clockwise = (clockwise + 2) & 3;
        mirror = true;
    }
    // Both tables are indexed by clockwise quarter turns. For example, irot 0 with mirror 0
    // becomes a half turn plus a left-right mirror, which is kMirrored[2] = 4.
    static constexpr int kPlain[4] = {1, 6, 3, 8};
    static constexpr int kMirrored[4] = {2, 5, 4, 7};
    return mirror ? kMirrored[clockwise] : kPlain[clockwise];
}

}  // namespace engine
