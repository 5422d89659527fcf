/*
 * Describes the PNG colour types: how many samples a pixel has, which bit depths each allows, and
 * one pixel read as 16-bit RGBA. pixel_rgba16 reads raw samples with read_sample, scales them to
 * 16 bits, and turns palette entries and colour keys into alpha.
 */
#include "png/png_image.hpp"

namespace engine::png {

std::size_t channel_count(ColourType type) {
    switch (type) {
        case ColourType::Grey: return 1;
        case ColourType::Rgb: return 3;
        case ColourType::Palette: return 1;
        case ColourType::GreyAlpha: return 2;
        case ColourType::Rgba: return 4;
    }
    // Reached only for a value outside the five enumerators, which counts as zero channels.
    return 0;
}

std::size_t PngImage::channels() const { return channel_count(colour_type); }

bool valid_bit_depth(ColourType type, std::uint8_t depth) {
    switch (type) {
        case ColourType::Grey: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case ColourType::Palette: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case ColourType::Rgb:
        case ColourType::GreyAlpha:
        case ColourType::Rgba: return depth == 8 || depth == 16;
    }
    return false;
}

std::array<std::uint16_t, 4> pixel_rgba16(const PngImage& image, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* row = image.row(y);
    const unsigned depth = image.bit_depth;
    const std::size_t channels = image.channels();
    // Widens samples to 16 bits: with a maximum sample of 255, scale is 257, so 255 becomes 65535
    // and 128 becomes 32896.
    const unsigned scale = 65535 / max_sample(depth);
    auto sample = [&](std::size_t c) { return read_sample(row, x, channels, c, depth); };
    std::array<std::uint16_t, 4> out{};
    switch (image.colour_type) {
        case ColourType::Palette: {
            const unsigned index = sample(0);
            // An index past the palette's end reads as opaque black instead of going out of range.
            const Rgba entry = index < image.palette.size() ? image.palette[index] : Rgba{0, 0, 0, 255};
            // Palette entries are 8-bit, so 257 widens them: 255 × 257 = 65535.
            for (int c = 0; c < 4; ++c) out[c] = static_cast<std::uint16_t>(entry[c] * 257);
            return out;
        }
        case ColourType::Grey: {
            const unsigned v = sample(0);
            // The key is compared with the raw sample before scaling; a match gives alpha 0,
            // anything else full opacity.
            const bool keyed = image.colour_key && (*image.colour_key)[0] == v;
            out = {static_cast<std::uint16_t>(v * scale), static_cast<std::uint16_t>(v * scale),
                   static_cast<std::uint16_t>(v * scale), static_cast<std::uint16_t>(keyed ? 0 : 65535)};
            return out;
        }
        case ColourType::Rgb: {
            const unsigned r = sample(0), g = sample(1), b = sample(2);
            const auto& k = image.colour_key;
            const bool keyed = k && (*k)[0] == r && (*k)[1] == g && (*k)[2] == b;
            out = {static_cast<std::uint16_t>(r * scale), static_cast<std::uint16_t>(g * scale),
                   static_cast<std::uint16_t>(b * scale), static_cast<std::uint16_t>(keyed ? 0 : 65535)};
            return out;
        }
        case ColourType::GreyAlpha: {
            const auto v = static_cast<std::uint16_t>(sample(0) * scale);
            out = {v, v, v, static_cast<std::uint16_t>(sample(1) * scale)};
            return out;
        }
        case ColourType::Rgba:
            for (std::size_t c = 0; c < 4; ++c) out[c] = static_cast<std::uint16_t>(sample(c) * scale);
            return out;
    }
    // Reached only for an unknown colour type, giving all-zero RGBA.
    return out;
}

}  // namespace engine::png
