/*
 * Reductions on transparency, each returning a changed copy, or nullopt when nothing would change.
 * optimise_alpha zeroes the colour of fully transparent pixels or palette entries.
 * fill_transparent gives those pixels a neighbour's colour instead. reduce_alpha_channel drops the
 * alpha channel when it is all opaque or can be replaced by one colour key. Apart from palette
 * entries in optimise_alpha, only grey-alpha and RGBA images are changed, and the input is never
 * modified.
 */
#include <algorithm>

#include "png/reductions/reductions.hpp"

namespace engine::png {

std::optional<PngImage> optimise_alpha(const PngImage& image) {
    // Looked for before the pixels are copied: most images have nothing to change.
    if (image.colour_type == ColourType::Palette) {
        // Matches a palette entry that is fully transparent but still has colour; making it 0, 0,
        // 0, 0 keeps it invisible.
        const auto hidden_colour = [](const Rgba& e) { return e[3] == 0 && (e[0] | e[1] | e[2]) != 0; };
        if (std::none_of(image.palette.begin(), image.palette.end(), hidden_colour)) return std::nullopt;
        PngImage out = image;
        for (Rgba& entry : out.palette)
            if (hidden_colour(entry)) entry = {0, 0, 0, 0};
        return out;
    }
    if (image.colour_type != ColourType::GreyAlpha && image.colour_type != ColourType::Rgba) return std::nullopt;
    const std::size_t channels = image.channels();
    const unsigned depth = image.bit_depth;
    // Visits each colour sample of a transparent pixel that is not zero, until visit says stop.
    auto for_hidden_samples = [&](const PngImage& img, auto&& visit) {
        for (std::uint32_t y = 0; y < img.height; ++y) {
            const std::uint8_t* row = img.row(y);
            for (std::uint32_t x = 0; x < img.width; ++x) {
                // The alpha sample is the last channel; only pixels whose alpha is 0 are looked
                // at.
                if (read_sample(row, x, channels, channels - 1, depth) != 0) continue;
                for (std::size_t c = 0; c + 1 < channels; ++c)
                    if (read_sample(row, x, channels, c, depth) != 0 && !visit(y, x, c)) return;
            }
        }
    };
    bool any = false;
    // The visitor sets any and returns false, so the scan stops at the first hidden sample.
    for_hidden_samples(image, [&](std::uint32_t, std::uint32_t, std::size_t) { return !(any = true); });
    if (!any) return std::nullopt;
    PngImage out = image;
    // Reads from image and writes to out, so the scan never sees its own writes.
    for_hidden_samples(image, [&](std::uint32_t y, std::uint32_t x, std::size_t c) {
        write_sample(out.row(y), x, channels, c, depth, 0);
        return true;
    });
    return out;
}

std::optional<PngImage> fill_transparent(const PngImage& image, TransparentFill fill) {
    if (image.colour_type != ColourType::GreyAlpha && image.colour_type != ColourType::Rgba) return std::nullopt;
    PngImage out = image;
    const std::size_t channels = image.channels();
    const unsigned depth = image.bit_depth;
    bool any = false;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        std::uint8_t* row = out.row(y);
        const std::uint8_t* above = y > 0 ? out.row(y - 1) : nullptr;
        for (std::uint32_t x = 0; x < image.width; ++x) {
            if (read_sample(row, x, channels, channels - 1, depth) != 0) continue;
            any = true;
            for (std::size_t c = 0; c + 1 < channels; ++c) {
                unsigned v = 0;
                // Pixels are filled left to right and top to bottom in out, so a left or upper
                // neighbour that was itself transparent has already been filled. At the left or
                // top edge, or with any other fill, the colour becomes 0.
                if (fill == TransparentFill::Left && x > 0) v = read_sample(row, x - 1, channels, c, depth);
                if (fill == TransparentFill::Up && above) v = read_sample(above, x, channels, c, depth);
                write_sample(row, x, channels, c, depth, v);
            }
        }
    }
    // Returns the copy whenever a transparent pixel exists, even if its colour already matched
    // what the fill gives.
    if (!any) return std::nullopt;
    return out;
}

std::optional<PngImage> reduce_alpha_channel(const PngImage& image) {
    if (image.colour_type != ColourType::GreyAlpha && image.colour_type != ColourType::Rgba) return std::nullopt;
    const std::size_t channels = image.channels();
    const std::size_t colours = channels - 1;
    const unsigned depth = image.bit_depth;
    const unsigned opaque = max_sample(depth);

    bool all_opaque = true;
    bool binary = true;
    std::optional<std::array<std::uint16_t, 3>> transparent_colour;
    // One pass decides both flags. all_opaque holds only if every alpha is at its maximum; any
    // partial alpha, or a second transparent colour, clears binary and ends both loops.
    for (std::uint32_t y = 0; y < image.height && binary; ++y) {
        const std::uint8_t* row = image.row(y);
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const unsigned a = read_sample(row, x, channels, colours, depth);
            if (a == opaque) continue;
            all_opaque = false;
            if (a != 0) {
                binary = false;
                break;
            }
            std::array<std::uint16_t, 3> colour{};
            for (std::size_t c = 0; c < colours; ++c)
                colour[c] = static_cast<std::uint16_t>(read_sample(row, x, channels, c, depth));
            // Grey colours are spread to three slots so they compare with, and become, a colour
            // key of the same form that read_transparency stores.
            if (colours == 1) colour[1] = colour[2] = colour[0];
            if (transparent_colour && *transparent_colour != colour) {
                binary = false;
                break;
            }
            transparent_colour = colour;
        }
    }
    if (!all_opaque && !binary) return std::nullopt;

    PngImage out = image;
    out.colour_type = image.colour_type == ColourType::Rgba ? ColourType::Rgb : ColourType::Grey;
    out.colour_key.reset();
    out.data.resize(out.row_bytes() * out.height);
    const std::size_t bytes = depth / 8;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* src = image.row(y);
        std::uint8_t* dest = out.row(y);
        for (std::uint32_t x = 0; x < image.width; ++x)
            std::copy_n(src + x * channels * bytes, colours * bytes, dest + x * colours * bytes);
    }
    if (all_opaque) return out;

    // The key must not also match an opaque pixel, or that pixel would turn transparent.
    const auto& key = *transparent_colour;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.row(y);
        for (std::uint32_t x = 0; x < image.width; ++x) {
            // Transparent pixels are skipped. Because binary held, every other pixel here is fully
            // opaque.
            if (read_sample(row, x, channels, colours, depth) == 0) continue;
            bool same = true;
            for (std::size_t c = 0; c < colours && same; ++c) same = read_sample(row, x, channels, c, depth) == key[c];
            if (same) return std::nullopt;
        }
    }
    out.colour_key = key;
    return out;
}

}  // namespace engine::png
