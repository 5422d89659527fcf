/*
 * Rebuilds the palette of a palette image. It records where each entry is first used, merges
 * entries with equal RGBA, and puts translucent colours first. The rest keep first-use order, or
 * are sorted by luminance when that order is asked for. Every pixel index is then rewritten at the
 * smallest depth that holds the new entry count. The result is nullopt when the image has no
 * palette or when nothing would change.
 */
#include <algorithm>
#include <numeric>

#include "png/reductions/reductions.hpp"

namespace engine::png {

namespace {

// For example, 3 entries need 2 bits, 5 need 4 bits and 17 need 8 bits.
std::uint8_t depth_for(std::size_t entries) {
    if (entries <= 2) return 1;
    if (entries <= 4) return 2;
    if (entries <= 16) return 4;
    return 8;
}

// The weights add up to 1000, so white scores 255000; the value is only compared, never divided.
std::uint32_t luminance(const Rgba& c) { return 299u * c[0] + 587u * c[1] + 114u * c[2]; }

}  // namespace

std::optional<PngImage> reduce_palette(const PngImage& image, PaletteOrder order) {
    if (image.colour_type != ColourType::Palette || image.palette.empty()) return std::nullopt;
    const unsigned depth = image.bit_depth;
    const std::size_t entries = image.palette.size();

    // First use of each entry, scanning rows from the top.
    constexpr std::size_t kUnused = SIZE_MAX;
    // SIZE_MAX marks an entry that no pixel uses; a raster position never reaches it.
    std::vector<std::size_t> first_use(entries, kUnused);
    std::size_t position = 0;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.row(y);
        for (std::uint32_t x = 0; x < image.width; ++x, ++position) {
            const unsigned index = read_sample(row, x, 1, 0, depth);
            // An index past the end of the palette is ignored here and written as 0 below.
            if (index < entries && first_use[index] == kUnused) first_use[index] = position;
        }
    }

    // Distinct colours among the used entries, each at its earliest use.
    std::vector<std::size_t> order_of_use;
    for (std::size_t i = 0; i < entries; ++i)
        if (first_use[i] != kUnused) order_of_use.push_back(i);
    // Sorting by first position means that, among equal colours, the earliest-used entry claims
    // the merged slot.
    std::sort(order_of_use.begin(), order_of_use.end(),
              [&](std::size_t a, std::size_t b) { return first_use[a] < first_use[b]; });
    std::vector<Rgba> colours;
    std::vector<std::uint8_t> remap(entries, 0);
    for (std::size_t old : order_of_use) {
        const auto found = std::find(colours.begin(), colours.end(), image.palette[old]);
        // When the colour is new, found - begin equals colours.size(), which is the slot the
        // push_back below gives it. For example, if entries 2 and 7 hold one colour and are first
        // used at positions 0 and 4, both get 0.
        remap[old] = static_cast<std::uint8_t>(found - colours.begin());
        if (found == colours.end()) colours.push_back(image.palette[old]);
    }

    // Translucent entries first; stable so that first-use order survives inside each group.
    std::vector<std::size_t> rank(colours.size());
    std::iota(rank.begin(), rank.end(), 0);
    std::stable_sort(rank.begin(), rank.end(), [&](std::size_t a, std::size_t b) {
        const bool ta = colours[a][3] != 255, tb = colours[b][3] != 255;
        // A colour with alpha below 255 sorts ahead of every opaque one.
        if (ta != tb) return ta;
        if (order == PaletteOrder::Luminance) {
            if (luminance(colours[a]) != luminance(colours[b])) return luminance(colours[a]) < luminance(colours[b]);
            // Among equal luminance, the lower alpha comes first. FirstUse returns false here, so
            // stable_sort keeps the earlier order.
            return colours[a][3] < colours[b][3];
        }
        return false;
    });
    std::vector<std::uint8_t> new_index(colours.size());
    PngImage out = image;
    out.palette.clear();
    for (std::size_t i = 0; i < rank.size(); ++i) {
        // new_index inverts rank: the merged colour rank[i] moves to slot i.
        new_index[rank[i]] = static_cast<std::uint8_t>(i);
        out.palette.push_back(colours[rank[i]]);
    }
    // The depth must be set before row_bytes, which depends on it.
    out.bit_depth = depth_for(out.palette.size());
    out.data.assign(out.row_bytes() * out.height, 0);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* src = image.row(y);
        std::uint8_t* dest = out.row(y);
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const unsigned index = read_sample(src, x, 1, 0, depth);
            // An old index maps in two steps: to its merged colour, then to that colour's sorted
            // slot. Out-of-range indices become 0.
            write_sample(dest, x, 1, 0, out.bit_depth, index < entries ? new_index[remap[index]] : 0);
        }
    }
    // An unchanged image gives nullopt, so callers never take a step that saves nothing.
    if (out.bit_depth == image.bit_depth && out.palette == image.palette && out.data == image.data) return std::nullopt;
    return out;
}

}  // namespace engine::png
