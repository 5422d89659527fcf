/*
 * Helpers for the PNG tests that build decoded images from a colour function, assemble PNG files
 * chunk by chunk, and decode files through libspng for comparison. chunk adds the length and CRC
 * to a payload, ihdr builds the header chunk on top of it, zlib compresses any bytes with
 * libdeflate, and file_of puts the signature in front of a list of chunks. reference_decode and
 * pixels_of both yield 16-bit RGBA per pixel, so same_look can compare a reference decoding with
 * an engine image.
 */
#pragma once

// Shared by the PNG tests: images built in code, hand-made chunk streams for damaged
// files, and a reference decoder (libspng) to check what the optimiser writes.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <libdeflate.h>
#include <spng.h>

#include "codec/image.hpp"
#include "fixtures.hpp"
#include "png/png_image.hpp"

namespace engine::png::test {

using Bytes = std::vector<std::uint8_t>;
using Rgba16 = std::array<std::uint16_t, 4>;

/// A decoded image whose pixel (x, y) is colour(x, y) at 16-bit scale, stored in the
/// layout (8-bit layouts keep the top byte; grey takes red; no alpha drops it).
inline DecodedImage make_decoded(std::uint32_t w, std::uint32_t h, PixelLayout layout,
                                 const std::function<Rgba16(std::uint32_t, std::uint32_t)>& colour) {
    DecodedImage image{w, h, layout, {}};
    // Wide layouts take two bytes a sample; 8-bit layouts keep only the high byte, so 0xABCD is
    // stored as 0xAB.
    const bool wide = layout == PixelLayout::Grey16 || layout == PixelLayout::GreyAlpha16 ||
                      layout == PixelLayout::Rgb16 || layout == PixelLayout::Rgba16;
    // Indices into the Rgba16: grey uses red (0), grey-alpha pairs red with alpha (3), and any
    // layout not listed takes all four channels.
    std::vector<int> channels;
    switch (layout) {
        case PixelLayout::Grey8: case PixelLayout::Grey16: channels = {0}; break;
        case PixelLayout::GreyAlpha8: case PixelLayout::GreyAlpha16: channels = {0, 3}; break;
        case PixelLayout::Rgb8: case PixelLayout::Rgb16: channels = {0, 1, 2}; break;
        default: channels = {0, 1, 2, 3}; break;
    }
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const Rgba16 c = colour(x, y);
            for (int ch : channels) {
                if (wide) {
                    std::uint8_t bytes[2];
                    // memcpy writes the 16-bit sample in the machine's own byte order.
                    std::memcpy(bytes, &c[ch], 2);
                    image.pixels.insert(image.pixels.end(), bytes, bytes + 2);
                } else {
                    image.pixels.push_back(static_cast<std::uint8_t>(c[ch] >> 8));
                }
            }
        }
    return image;
}

// Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and 128 becomes 0x8080,
// and the top byte is always the 8-bit value.
inline Rgba16 rgba8(unsigned r, unsigned g, unsigned b, unsigned a = 255) {
    return {static_cast<std::uint16_t>(r * 257), static_cast<std::uint16_t>(g * 257),
            static_cast<std::uint16_t>(b * 257), static_cast<std::uint16_t>(a * 257)};
}

/// Reference decoding through libspng, tRNS applied: RGBA at 16 bits per sample.
struct Reference {
    bool ok = false;
    std::uint32_t width = 0, height = 0;
    std::uint8_t colour_type = 0, bit_depth = 0, interlace = 0;
    std::vector<Rgba16> pixels;
};

inline Reference reference_decode(const Bytes& file) {
    Reference out;
    // out.ok stays false if the header cannot be read, the RGBA16 size cannot be worked out, or
    // decoding fails; the context is freed on every path.
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, file.data(), file.size());
    spng_ihdr ihdr{};
    std::size_t size = 0;
    if (spng_get_ihdr(ctx, &ihdr) == 0 && spng_decoded_image_size(ctx, SPNG_FMT_RGBA16, &size) == 0) {
        // The size is in bytes, two per sample, so the buffer holds size / 2 samples, four to a
        // pixel.
        std::vector<std::uint16_t> samples(size / 2);
        if (spng_decode_image(ctx, samples.data(), size, SPNG_FMT_RGBA16, SPNG_DECODE_TRNS) == 0) {
            out.ok = true;
            out.width = ihdr.width;
            out.height = ihdr.height;
            out.colour_type = ihdr.color_type;
            out.bit_depth = ihdr.bit_depth;
            out.interlace = ihdr.interlace_method;
            // The i + 3 guard takes whole pixels only, so a trailing partial group of samples is
            // dropped.
            for (std::size_t i = 0; i + 3 < samples.size(); i += 4)
                out.pixels.push_back({samples[i], samples[i + 1], samples[i + 2], samples[i + 3]});
        }
    }
    spng_ctx_free(ctx);
    return out;
}

inline std::vector<Rgba16> pixels_of(const PngImage& image) {
    std::vector<Rgba16> out;
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) out.push_back(pixel_rgba16(image, x, y));
    return out;
}

/// Equal as shown: fully transparent pixels match whatever their colour.
inline bool same_look(const std::vector<Rgba16>& a, const std::vector<Rgba16>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Alpha must match exactly; colour is compared only where alpha is nonzero.
        if (a[i][3] != b[i][3]) return false;
        if (a[i][3] != 0 && a[i] != b[i]) return false;
    }
    return true;
}

// Hand-made files.
inline void put32(Bytes& out, std::uint32_t v) {
    // Big-endian, as PNG stores integers: 13 is written as 00 00 00 0D.
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

inline Bytes chunk(const std::string& type, const Bytes& data) {
    Bytes out;
    put32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the type and data but not the length field, hence the start 4 bytes in.
    put32(out, libdeflate_crc32(0, out.data() + 4, out.size() - 4));
    return out;
}

inline Bytes ihdr(std::uint32_t w, std::uint32_t h, std::uint8_t depth, std::uint8_t type, std::uint8_t interlace = 0) {
    Bytes data;
    put32(data, w);
    put32(data, h);
    // Compression method and filter method are both written as 0, followed by the interlace
    // method.
    data.insert(data.end(), {depth, type, 0, 0, interlace});
    return chunk("IHDR", data);
}

inline Bytes zlib(const Bytes& data, int level = 6) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    // The buffer is sized to libdeflate's bound and then shrunk to the bytes actually written.
    Bytes out(libdeflate_zlib_compress_bound(c, data.size()));
    out.resize(libdeflate_zlib_compress(c, data.data(), data.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

inline Bytes file_of(const std::vector<Bytes>& chunks) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
    return out;
}

/// The writer's options for a table row that names bit depth, palette, tRNS key and interlacing.
template <typename Case>
engine::test::PngOptions png_options_of(const Case& c) {
    // Only these four fields are set; every other option keeps its default.
    engine::test::PngOptions options;
    options.bit_depth = c.bit_depth;
    options.palette = c.palette;
    options.trns_key = c.trns_key;
    options.interlaced = c.interlaced;
    return options;
}

}  // namespace engine::png::test
