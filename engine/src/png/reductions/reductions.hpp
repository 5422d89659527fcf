#pragma once

#include <optional>

#include "png/png_image.hpp"

// Each reduction is a pure step: a smaller form of the same pixels, or nullopt when it
// does not apply. Pixels compare as pixel_rgba16 does, except that optimise_alpha may
// change the colour of fully transparent pixels.
namespace engine::png {

/// Fully transparent pixels (and palette entries) take colour 0, so they repeat and merge.
std::optional<PngImage> optimise_alpha(const PngImage& image);

enum class TransparentFill {
    Left,  ///< the colour of the pixel before it in the row (0 at the row's start)
    Up,    ///< the colour of the pixel above it (0 on the first row)
};

/// Fully transparent pixels of an image with an alpha channel take a neighbour's colour,
/// which Sub or Up filters then predict exactly. Nullopt when no pixel is transparent.
std::optional<PngImage> fill_transparent(const PngImage& image, TransparentFill fill);

/// 16-bit samples to 8 bits, where every sample's two bytes are equal (no scaling).
std::optional<PngImage> reduce_16_to_8(const PngImage& image);

/// Drops an alpha channel that is opaque everywhere, or that holds only 0 and the maximum
/// with one colour for every transparent pixel that no opaque pixel has (kept as tRNS).
std::optional<PngImage> reduce_alpha_channel(const PngImage& image);

/// RGB(A) to grey(alpha) when every pixel is grey.
std::optional<PngImage> reduce_to_grey(const PngImage& image);

/// Grey to the smallest of 1, 2 and 4 bits that holds every sample exactly.
std::optional<PngImage> reduce_grey_depth(const PngImage& image);

/// 8-bit (or lower grey) images with at most 256 colours to an 8-bit palette, in order of
/// first appearance.
std::optional<PngImage> reduce_to_palette(const PngImage& image);

enum class PaletteOrder {
    FirstUse,   ///< entries in order of first use, scanning rows from the top
    Luminance,  ///< entries by luminance, then alpha
};

/// Drops unused and duplicate palette entries, puts translucent entries first (so tRNS is
/// as short as it can be), orders the rest, and packs indices into the fewest bits.
std::optional<PngImage> reduce_palette(const PngImage& image, PaletteOrder order);

}  // namespace engine::png
