/*
 * Lowers the bit depth of an image when every sample, and any colour key, survives the change
 * exactly; each function returns nullopt when it cannot.
 */
#include "png/reductions/reductions.hpp"

namespace engine::png {

std::optional<PngImage> reduce_16_to_8(const PngImage& image) {
    if (image.bit_depth != 16) return std::nullopt;
    // A 16-bit sample with equal bytes, such as 0x4242, is exactly 0x42 scaled to 16 bits, so
    // keeping the high byte loses nothing.
    for (std::size_t i = 0; i < image.data.size(); i += 2)
        if (image.data[i] != image.data[i + 1]) return std::nullopt;
    if (image.colour_key)
        for (std::uint16_t v : *image.colour_key)
            if ((v >> 8) != (v & 0xff)) return std::nullopt;
    PngImage out = image;
    out.bit_depth = 8;
    out.data.resize(image.data.size() / 2);
    for (std::size_t i = 0; i < out.data.size(); ++i) out.data[i] = image.data[2 * i];
    if (out.colour_key)
        for (std::uint16_t& v : *out.colour_key) v = static_cast<std::uint16_t>(v >> 8);
    return out;
}

std::optional<PngImage> reduce_grey_depth(const PngImage& image) {
    if (image.colour_type != ColourType::Grey || image.bit_depth > 8) return std::nullopt;
    const unsigned from = image.bit_depth;
    const unsigned from_max = max_sample(from);
    // Which samples occur; a depth fits when each one scales to it exactly.
    bool used[256] = {};
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.row(y);
        for (std::uint32_t x = 0; x < image.width; ++x) used[read_sample(row, x, 1, 0, from)] = true;
    }
    if (image.colour_key) {
        if ((*image.colour_key)[0] > from_max) return std::nullopt;
        // The key counts as a used value, so it must scale exactly too.
        used[(*image.colour_key)[0]] = true;
    }
    unsigned to = from;
    for (unsigned depth : {1u, 2u, 4u}) {
        if (depth >= from) break;
        bool fits = true;
        // From depth 8, depth 1 fits only 0 and 255, depth 2 only multiples of 85, and depth 4
        // only multiples of 17. The smallest depth that fits wins.
        for (unsigned v = 0; v <= from_max && fits; ++v) fits = !used[v] || (v * max_sample(depth)) % from_max == 0;
        if (fits) {
            to = depth;
            break;
        }
    }
    if (to == from) return std::nullopt;
    PngImage out = image;
    out.bit_depth = static_cast<std::uint8_t>(to);
    out.data.assign(out.row_bytes() * out.height, 0);
    const unsigned to_max = max_sample(to);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* src = image.row(y);
        std::uint8_t* dest = out.row(y);
        for (std::uint32_t x = 0; x < image.width; ++x)
            write_sample(dest, x, 1, 0, to, read_sample(src, x, 1, 0, from) * to_max / from_max);
    }
    if (out.colour_key) {
        const auto v = static_cast<std::uint16_t>((*out.colour_key)[0] * to_max / from_max);
        out.colour_key = std::array<std::uint16_t, 3>{v, v, v};
    }
    return out;
}

}  // namespace engine::png
