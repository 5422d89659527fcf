/*
 * Turns pixel buffers into complete PNG byte streams. encode_image_png and encode_palette_png
 * check dimensions and buffer sizes, build a PngImage, filter its rows, zlib-compress them and
 * pass the image with its stream to write_png. write_png lays out the signature, IHDR, kept
 * ancillary chunks, PLTE, tRNS, IDAT and IEND in the order PNG requires. Each chunk goes through
 * put_chunk, which adds its length and CRC.
 */
#include "png/encode.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include <libdeflate.h>

#include "error_texts.hpp"
#include "png/deflate.hpp"
#include "png/filters.hpp"
#include "png/read/chunks.hpp"

namespace engine::png {

namespace {

// Quick settings for first encodings; the optimiser does the thorough work afterwards.
constexpr int kFirstEncodeLevel = 3;

// Writes v most significant byte first, as PNG stores every integer: 0x00000D0A becomes 00 00 0D
// 0A.
void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// Lays out length, four-byte type, data and CRC. The CRC covers type and data but not the length,
// so start is taken after the length is written.
void put_chunk(std::vector<std::uint8_t>& out, const char* type, std::span<const std::uint8_t> data) {
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_be32(out, libdeflate_crc32(0, out.data() + start, out.size() - start));
}

// Compares the chunk's type bytes with as many leading bytes of name as the type holds.
bool named(const Chunk& chunk, const char* name) { return std::equal(chunk.type.begin(), chunk.type.end(), name); }

// These must follow PLTE; everything else kept before IDAT goes ahead of it.
bool after_palette(const Chunk& chunk) { return named(chunk, "bKGD") || named(chunk, "hIST"); }

// Palette alphas are written only up to the last entry that isn't opaque, since entries missing
// from tRNS count as 255. Alphas 0, 255, 128, 255 give three bytes (0, 255, 128), and an
// all-opaque palette gives none, so no tRNS chunk is written. A grey or RGB colour key gives one
// or three 16-bit samples, big-endian.
std::vector<std::uint8_t> transparency_bytes(const PngImage& image) {
    std::vector<std::uint8_t> out;
    if (image.colour_type == ColourType::Palette) {
        std::size_t last = 0;
        for (std::size_t i = 0; i < image.palette.size(); ++i)
            if (image.palette[i][3] != 255) last = i + 1;
        for (std::size_t i = 0; i < last; ++i) out.push_back(image.palette[i][3]);
    } else if (image.colour_key && (image.colour_type == ColourType::Grey || image.colour_type == ColourType::Rgb)) {
        const std::size_t count = image.colour_type == ColourType::Grey ? 1 : 3;
        for (std::size_t c = 0; c < count; ++c) {
            out.push_back(static_cast<std::uint8_t>((*image.colour_key)[c] >> 8));
            out.push_back(static_cast<std::uint8_t>((*image.colour_key)[c]));
        }
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> write_png(const PngImage& image, std::span<const std::uint8_t> zlib) {
    std::vector<std::uint8_t> out(kSignature.begin(), kSignature.end());
    std::vector<std::uint8_t> header;
    put_be32(header, image.width);
    put_be32(header, image.height);
    header.push_back(image.bit_depth);
    header.push_back(static_cast<std::uint8_t>(image.colour_type));
    // Compression method, filter method and interlace method, all zero: deflate, adaptive
    // filtering, no interlacing.
    header.insert(header.end(), {0, 0, 0});
    put_chunk(out, "IHDR", header);

    const bool truecolour = image.colour_type == ColourType::Rgb || image.colour_type == ColourType::Rgba;
    for (const Chunk& chunk : image.chunks_before_idat)
        if (!after_palette(chunk) && !named(chunk, "PLTE")) put_chunk(out, chunk.type.data(), chunk.data);
    // A palette image takes PLTE from its own palette with alpha dropped, and a truecolour image
    // keeps a PLTE it carried. A grey image writes none.
    if (image.colour_type == ColourType::Palette) {
        std::vector<std::uint8_t> entries;
        for (const Rgba& e : image.palette) entries.insert(entries.end(), e.begin(), e.begin() + 3);
        put_chunk(out, "PLTE", entries);
    } else if (truecolour) {
        for (const Chunk& chunk : image.chunks_before_idat)
            if (named(chunk, "PLTE")) put_chunk(out, "PLTE", chunk.data);
    }
    if (const auto trns = transparency_bytes(image); !trns.empty()) put_chunk(out, "tRNS", trns);
    for (const Chunk& chunk : image.chunks_before_idat)
        if (after_palette(chunk)) put_chunk(out, chunk.type.data(), chunk.data);

    // A chunk length must fit in 2^31 − 1, so a longer stream is split over several IDAT chunks.
    // The do-while writes one IDAT even for an empty stream.
    constexpr std::size_t kMaxChunk = std::numeric_limits<std::int32_t>::max();
    std::size_t offset = 0;
    do {
        const std::size_t size = std::min(kMaxChunk, zlib.size() - offset);
        put_chunk(out, "IDAT", zlib.subspan(offset, size));
        offset += size;
    } while (offset < zlib.size());

    for (const Chunk& chunk : image.chunks_after_idat) put_chunk(out, chunk.type.data(), chunk.data);
    put_chunk(out, "IEND", {});
    return out;
}

Result<std::vector<std::uint8_t>> encode_image_png(const DecodedImage& decoded) {
    PngImage image;
    std::size_t sample_bytes = 1;
    switch (decoded.layout) {
        case PixelLayout::Grey8: image.colour_type = ColourType::Grey; break;
        case PixelLayout::GreyAlpha8: image.colour_type = ColourType::GreyAlpha; break;
        case PixelLayout::Rgb8: image.colour_type = ColourType::Rgb; break;
        case PixelLayout::Rgba8: image.colour_type = ColourType::Rgba; break;
        case PixelLayout::Grey16: image.colour_type = ColourType::Grey; sample_bytes = 2; break;
        case PixelLayout::GreyAlpha16: image.colour_type = ColourType::GreyAlpha; sample_bytes = 2; break;
        case PixelLayout::Rgb16: image.colour_type = ColourType::Rgb; sample_bytes = 2; break;
        case PixelLayout::Rgba16: image.colour_type = ColourType::Rgba; sample_bytes = 2; break;
        case PixelLayout::Rgb32F:
        case PixelLayout::Rgba32F: return fail(std::string(texts::kPngFloatLayout));
    }
    image.bit_depth = static_cast<std::uint8_t>(8 * sample_bytes);
    image.width = decoded.width;
    image.height = decoded.height;
    if (image.width == 0 || image.height == 0) return fail(std::string(texts::kPngEmptyImage));
    // PNG dimensions are at most 2^31 − 1. The division test keeps row_bytes() * height from
    // overflowing before it is compared with the buffer size.
    if (image.width > 0x7fffffffu || image.height > 0x7fffffffu ||
        image.row_bytes() > std::numeric_limits<std::size_t>::max() / image.height ||
        decoded.pixels.size() != image.row_bytes() * image.height)
        return fail(texts::fill(texts::kPngPixelBufferSize, std::to_string(decoded.pixels.size()),
                                std::to_string(decoded.width), std::to_string(decoded.height)));
    if (sample_bytes == 1) {
        image.data = decoded.pixels;
    } else {
        // PNG stores 16-bit samples big-endian; ours are native std::uint16_t.
        image.data.resize(decoded.pixels.size());
        // Each native sample is copied out and written high byte first: 0x1234 becomes 12 34.
        for (std::size_t i = 0; i + 1 < decoded.pixels.size(); i += 2) {
            std::uint16_t v;
            std::copy_n(decoded.pixels.data() + i, 2, reinterpret_cast<std::uint8_t*>(&v));
            image.data[i] = static_cast<std::uint8_t>(v >> 8);
            image.data[i + 1] = static_cast<std::uint8_t>(v);
        }
    }
    // Each row's filter is picked by its entropy score, then the rows are compressed at the quick
    // first level.
    auto zlib = zlib_compress(filter_image(image, FilterStrategy::Entropy), kFirstEncodeLevel);
    if (!zlib) return std::unexpected(zlib.error());
    return write_png(image, *zlib);
}

Result<std::vector<std::uint8_t>> encode_palette_png(std::uint32_t width, std::uint32_t height,
                                                     std::span<const Rgba> palette,
                                                     std::vector<std::uint8_t> indices) {
    if (palette.empty() || palette.size() > 256)
        return fail(texts::fill(texts::kPngPaletteSize, std::to_string(palette.size())));
    if (width == 0 || height == 0) return fail(std::string(texts::kPngEmptyImage));
    // Together these tests require exactly width * height indices. Width 3, height 2 takes six;
    // seven gives 7 / 3 = 2 but leaves 1 over, so it is refused.
    if (width > 0x7fffffffu || height > 0x7fffffffu || indices.size() / width != height || indices.size() % width != 0)
        return fail(texts::fill(texts::kPngIndexImageSize, std::to_string(indices.size()),
                                std::to_string(std::uint64_t{width} * height)));
    // Every index must name an existing palette entry.
    for (std::uint8_t index : indices)
        if (index >= palette.size()) return fail(texts::fill(texts::kPngBadIndex, std::to_string(index)));
    PngImage image;
    image.width = width;
    image.height = height;
    image.colour_type = ColourType::Palette;
    image.bit_depth = 8;
    image.palette.assign(palette.begin(), palette.end());
    image.data = std::move(indices);
    // Palette rows are written unfiltered and compressed at level 6.
    auto zlib = zlib_compress(filter_image(image, FilterStrategy::None), 6);
    if (!zlib) return std::unexpected(zlib.error());
    return write_png(image, *zlib);
}

}  // namespace engine::png
