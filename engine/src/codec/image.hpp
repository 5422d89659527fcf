#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "error.hpp"

namespace engine {

/// The ten pixel layouts a decoded image can carry.
enum class PixelLayout : std::uint8_t {
    Grey8, GreyAlpha8, Rgb8, Rgba8,
    Grey16, GreyAlpha16, Rgb16, Rgba16,
    Rgb32F, Rgba32F,
};

std::size_t channel_count(PixelLayout layout);
std::size_t bytes_per_sample(PixelLayout layout);  ///< 1, 2 or 4
bool has_alpha_channel(PixelLayout layout);

/// One input image in memory. Rows are packed top to bottom with no padding;
/// 16-bit samples are native-endian std::uint16_t, float samples native float in 0..1.
struct DecodedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelLayout layout = PixelLayout::Rgba8;
    std::vector<std::uint8_t> pixels;

    std::size_t bytes_per_pixel() const { return channel_count(layout) * bytes_per_sample(layout); }
    std::size_t row_bytes() const { return bytes_per_pixel() * width; }
};

/// An image handed over a strip of rows at a time, top to bottom, in its layout: `read`
/// writes the next `rows` rows (rows × width × bytes per pixel) into `out`.
struct RowStream {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelLayout layout = PixelLayout::Rgb8;
    std::function<Result<void>(std::uint32_t rows, std::uint8_t* out)> read;
};

/// 8-bit RGBA copy: layouts without alpha get 255, 16-bit samples are scaled to 8 bits,
/// float samples are clamped to 0..1 and scaled to 0..255.
std::vector<std::uint8_t> to_rgba8(const DecodedImage& image);

/// 8-bit RGB copy: grey is copied to all three channels, alpha is dropped without blending.
std::vector<std::uint8_t> to_rgb8(const DecodedImage& image);

/// The same conversions for rows [first_row, first_row + rows) into `out`, which holds
/// rows × width × 4 (or × 3) bytes: for encoders that take the image a strip at a time.
void to_rgba8_rows(const DecodedImage& image, std::uint32_t first_row, std::uint32_t rows, std::uint8_t* out);
void to_rgb8_rows(const DecodedImage& image, std::uint32_t first_row, std::uint32_t rows, std::uint8_t* out);

/// True when any pixel is less than fully opaque; stops at the first such pixel.
bool has_transparency(const DecodedImage& image);

}  // namespace engine
