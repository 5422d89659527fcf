#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine::png {

/// PNG colour types, with the values the IHDR chunk stores.
enum class ColourType : std::uint8_t { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };

using Rgba = std::array<std::uint8_t, 4>;

/// An ancillary chunk kept as it was read; written back unchanged.
struct Chunk {
    std::array<char, 4> type{};
    std::vector<std::uint8_t> data;

    std::string name() const { return std::string(type.data(), type.size()); }
};

/// A PNG image in memory: header fields, palette and transparency, and the pixel rows
/// unfiltered, packed and never interlaced.
struct PngImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ColourType colour_type = ColourType::Rgba;
    std::uint8_t bit_depth = 8;
    bool interlaced = false;  ///< how the source was stored; outputs are never interlaced

    /// Palette entries with their alpha from tRNS (255 where tRNS gives none).
    std::vector<Rgba> palette;
    /// tRNS of grey (one value) or RGB images: the one fully transparent colour.
    std::optional<std::array<std::uint16_t, 3>> colour_key;

    std::vector<std::uint8_t> data;  ///< height rows of row_bytes(), no filter bytes

    std::vector<Chunk> chunks_before_idat;  ///< ancillary chunks in their order before IDAT
    std::vector<Chunk> chunks_after_idat;

    std::size_t channels() const;
    std::size_t bits_per_pixel() const { return channels() * bit_depth; }
    /// Distance in bytes to the same byte of the pixel before, as the row filters use it.
    std::size_t filter_stride() const { return bits_per_pixel() < 8 ? 1 : bits_per_pixel() / 8; }
    std::size_t row_bytes() const { return (static_cast<std::size_t>(width) * bits_per_pixel() + 7) / 8; }
    const std::uint8_t* row(std::uint32_t y) const { return data.data() + y * row_bytes(); }
    std::uint8_t* row(std::uint32_t y) { return data.data() + y * row_bytes(); }
};

std::size_t channel_count(ColourType type);
/// True when the PNG standard allows this bit depth for this colour type.
bool valid_bit_depth(ColourType type, std::uint8_t depth);

/// One sample at column x, channel c of a packed row; 16-bit samples are big-endian.
inline unsigned read_sample(const std::uint8_t* row, std::size_t x, std::size_t channels, std::size_t c,
                            unsigned depth) {
    const std::size_t index = x * channels + c;
    switch (depth) {
        case 8: return row[index];
        case 16: return (static_cast<unsigned>(row[2 * index]) << 8) | row[2 * index + 1];
        default: {
            const std::size_t bit = index * depth;
            const unsigned shift = 8 - depth - static_cast<unsigned>(bit % 8);
            return (row[bit / 8] >> shift) & ((1u << depth) - 1);
        }
    }
}

inline void write_sample(std::uint8_t* row, std::size_t x, std::size_t channels, std::size_t c, unsigned depth,
                         unsigned value) {
    const std::size_t index = x * channels + c;
    switch (depth) {
        case 8: row[index] = static_cast<std::uint8_t>(value); break;
        case 16:
            row[2 * index] = static_cast<std::uint8_t>(value >> 8);
            row[2 * index + 1] = static_cast<std::uint8_t>(value);
            break;
        default: {
            const std::size_t bit = index * depth;
            const unsigned shift = 8 - depth - static_cast<unsigned>(bit % 8);
            const unsigned mask = ((1u << depth) - 1) << shift;
            row[bit / 8] = static_cast<std::uint8_t>((row[bit / 8] & ~mask) | ((value << shift) & mask));
        }
    }
}

/// The largest sample value at a bit depth.
inline unsigned max_sample(unsigned depth) { return (1u << depth) - 1; }

/// Pixel at (x, y) as RGBA scaled to 16 bits (8-bit 0xAB reads 0xABAB), with the palette and
/// the colour key applied: the form in which two encodings of one image compare equal.
std::array<std::uint16_t, 4> pixel_rgba16(const PngImage& image, std::uint32_t x, std::uint32_t y);

}  // namespace engine::png
