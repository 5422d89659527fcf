#pragma once

// Small images made in code for the engine's tests. Every maker is deterministic, so a
// test can rebuild the same pixels it encoded and compare them with what comes back.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "codec/image.hpp"

namespace engine::test {

using Bytes = std::vector<std::uint8_t>;

/// A smooth w×h test image in any of the ten layouts: red grows to the right, green
/// downwards, blue along the diagonal; alpha (where the layout has it) runs from 64 at the
/// left edge to fully opaque at the right edge, so such an image is never fully opaque
/// unless w == 1. 16-bit and float layouts use their full range, not 8-bit steps.
DecodedImage gradient(std::uint32_t width, std::uint32_t height, PixelLayout layout);

/// One colour everywhere; `rgba` is used as grey (its red) for grey layouts and scaled
/// to 16 bits (×257) or to 0..1 for the wider layouts.
DecodedImage solid(std::uint32_t width, std::uint32_t height, PixelLayout layout,
                   std::array<std::uint8_t, 4> rgba);

struct PngOptions {
    bool interlaced = false;
    /// 0 keeps the layout's own depth (8 or 16). 1, 2 or 4 is allowed for 8-bit grey
    /// (samples keep their top bits) and for palette images.
    int bit_depth = 0;
    /// Colour type 3: the image's distinct colours become the palette (at most
    /// 2^depth of them, else the maker aborts); their alpha goes to tRNS.
    bool palette = false;
    /// Grey or RGB without alpha: tRNS marks the colour of the first pixel transparent.
    bool trns_key = false;
    /// Stored as an eXIf chunk.
    std::optional<std::uint16_t> exif_orientation{};
};
/// A PNG of the image through libspng's encoder. Float layouts are refused (abort).
Bytes png_bytes(const DecodedImage& image, const PngOptions& options = {});

enum class JpegColour { Rgb, Grey, Cmyk, Ycck };
struct JpegOptions {
    int quality = 95;
    JpegColour colour = JpegColour::Rgb;
    bool progressive = false;
    /// Stored as an Exif APP1 segment.
    std::optional<std::uint16_t> exif_orientation{};
};
/// A JPEG of the image (converted to 8-bit RGB; grey from its red channel) through
/// mozjpeg. CMYK and YCCK use Adobe's inverted convention with no black ink (stored
/// bytes R, G, B, 255), so a correct decoder gives back (about) the RGB pixels.
Bytes jpeg_bytes(const DecodedImage& image, const JpegOptions& options = {});

struct WebpOptions {
    bool lossless = false;
    float quality = 90.0f;
    /// Stored as an EXIF chunk of an extended (VP8X) file.
    std::optional<std::uint16_t> exif_orientation{};
};
/// A WebP of the image's 8-bit RGBA conversion; alpha is kept when the layout has it.
Bytes webp_bytes(const DecodedImage& image, const WebpOptions& options = {});

/// Where an animation's frames lie: on a canvas of this size (the first frame's size when
/// 0), at this offset (even numbers, as the format stores half of it).
struct AnimationCanvas {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    /// Stored as an EXIF chunk after the frames, where the format puts it.
    std::optional<std::uint16_t> exif_orientation{};
};

/// An animated WebP whose frames are the given images (all the same size), lossless.
Bytes animated_webp_bytes(const std::vector<DecodedImage>& frames, const AnimationCanvas& canvas = {});

struct AvifOptions {
    int depth = 8;                 ///< 8, 10 or 12
    int quantizer = 0;             ///< 0 is lossless-ish colour at the chosen depth
    bool keep_alpha = true;        ///< when the layout has alpha
    std::optional<int> irot{};      ///< anticlockwise quarter turns, 0..3
    std::optional<int> imir{};      ///< mirror axis, 0 (top-bottom) or 1 (left-right)
};
/// An AVIF of the image through libavif (YUV 4:4:4). For depth > 8 the samples are
/// taken from the 16-bit value (or the 8-bit one scaled up) and reduced to the depth.
Bytes avif_bytes(const DecodedImage& image, const AvifOptions& options = {});

/// A TIFF-structured Exif payload (no "Exif\0\0" prefix) whose IFD0 holds only the
/// orientation tag. `big_endian` chooses "MM" over "II".
Bytes exif_payload(std::uint16_t orientation, bool big_endian = false);

/// A PNG holding only a signature, an IHDR claiming width×height RGBA8 and an IEND: a
/// decoder that allocates from the header alone would ask for the whole size.
Bytes png_header_only(std::uint32_t width, std::uint32_t height);

/// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

void write_file(const std::filesystem::path& path, const Bytes& bytes);
Bytes read_file(const std::filesystem::path& path);

/// PSNR in dB over the 8-bit RGBA conversions of two images of one size (alpha
/// included); identical images give +infinity. Different sizes give -1.
double psnr(const DecodedImage& a, const DecodedImage& b);

/// The largest absolute difference of any 8-bit RGBA sample; different sizes give 256.
int max_abs_diff(const DecodedImage& a, const DecodedImage& b);

}  // namespace engine::test
