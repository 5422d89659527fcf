/*
 * Two colour-type reductions for a PngImage. reduce_to_grey checks that every pixel has equal red,
 * green and blue samples, then rebuilds the data as grey or grey-alpha at the same depth and
 * carries alpha across. reduce_to_palette maps each pixel's colour to an 8-bit index and builds
 * the palette in order of first appearance. It gives up once more than 256 colours are seen. Both
 * return nullopt when they do not apply and leave the input untouched.
 */
#include <unordered_map>

#include "png/reductions/reductions.hpp"

namespace engine::png {

std::optional<PngImage> reduce_to_grey(const PngImage& image) {
    // Only RGB and RGBA have three colour channels to compare.
    if (image.colour_type != ColourType::Rgb && image.colour_type != ColourType::Rgba) return std::nullopt;
    const std::size_t channels = image.channels();
    const unsigned depth = image.bit_depth;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.row(y);
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const unsigned r = read_sample(row, x, channels, 0, depth);
            // Any pixel whose green or blue differs from red would lose colour as grey. The whole
            // image is checked before any output is allocated.
            if (read_sample(row, x, channels, 1, depth) != r || read_sample(row, x, channels, 2, depth) != r)
                return std::nullopt;
        }
    }
    // The copy keeps width, height, depth and the other fields; only the data is rebuilt below.
    PngImage out = image;
    out.colour_type = image.colour_type == ColourType::Rgba ? ColourType::GreyAlpha : ColourType::Grey;
    const std::size_t out_channels = out.channels();
    // row_bytes is taken after the colour type changes, so rows are sized for the new, smaller
    // channel count.
    out.data.assign(out.row_bytes() * out.height, 0);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* src = image.row(y);
        std::uint8_t* dest = out.row(y);
        for (std::uint32_t x = 0; x < image.width; ++x) {
            write_sample(dest, x, out_channels, 0, depth, read_sample(src, x, channels, 0, depth));
            // Alpha is channel 3 of the RGBA source and channel 1 of the two grey-alpha channels.
            if (out_channels == 2) write_sample(dest, x, 2, 1, depth, read_sample(src, x, channels, 3, depth));
        }
    }
    // A key that is not grey matches no pixel any more, so it is dropped.
    if (out.colour_key) {
        const auto& k = *out.colour_key;
        if (k[0] != k[1] || k[0] != k[2]) out.colour_key.reset();
    }
    return out;
}

std::optional<PngImage> reduce_to_palette(const PngImage& image) {
    // 16-bit samples are refused because a palette entry holds 8 bits per channel.
    if (image.colour_type == ColourType::Palette || image.bit_depth > 8) return std::nullopt;
    PngImage out = image;
    out.colour_type = ColourType::Palette;
    out.bit_depth = 8;
    out.colour_key.reset();
    out.palette.clear();
    // Each index takes a whole byte at depth 8, so a row is exactly width bytes.
    out.data.assign(std::size_t{image.width} * image.height, 0);
    std::unordered_map<std::uint32_t, std::uint8_t> index_of;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        std::uint8_t* dest = out.row(y);
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const auto p = pixel_rgba16(image, x, y);
            const Rgba colour = {static_cast<std::uint8_t>(p[0] >> 8), static_cast<std::uint8_t>(p[1] >> 8),
                                 static_cast<std::uint8_t>(p[2] >> 8), static_cast<std::uint8_t>(p[3] >> 8)};
            // Packs the four channels into one map key; for example, (1, 2, 3, 255) gives
            // 0x010203FF.
            const std::uint32_t key = (std::uint32_t{colour[0]} << 24) | (std::uint32_t{colour[1]} << 16) |
                                      (std::uint32_t{colour[2]} << 8) | colour[3];
            auto found = index_of.find(key);
            if (found == index_of.end()) {
                // A 257th distinct colour has no free 8-bit index, so the reduction fails.
                if (out.palette.size() == 256) return std::nullopt;
                // The new index is the current palette size: the first colour seen gets 0, the
                // next new one gets 1, and so on.
                found = index_of.emplace(key, static_cast<std::uint8_t>(out.palette.size())).first;
                out.palette.push_back(colour);
            }
            dest[x] = found->second;
        }
    }
    return out;
}

}  // namespace engine::png
