/*
 * Decodes a PNG file into a PngImage in two phases. First the chunk list is walked once: IHDR must
 * come first, PLTE and tRNS fill in the palette or colour key, and the data of consecutive IDAT
 * chunks is joined into one zlib stream. Other ancillary chunks are copied into lists kept before
 * or after the image data. Pixels are decoded only after the walk: filtered_size gives the exact
 * inflated size, rows are unfiltered and, when interlaced, scattered pass by pass, and palette
 * images then have every index checked.
 */
#include "png/read/read_png.hpp"

#include <string>

#include "error_texts.hpp"
#include "png/read/chunks.hpp"
#include "png/read/deinterlace.hpp"
#include "png/read/inflate.hpp"
#include "png/read/unfilter.hpp"

namespace engine::png {

namespace {

std::string name_of(const RawChunk& chunk) { return std::string(chunk.type.data(), 4); }

Error order_error(const RawChunk& chunk) { return Error{texts::fill(texts::kPngChunkOrder, name_of(chunk))}; }

// IHDR holds the width and height (4 big-endian bytes each), then one byte each for bit depth,
// colour type, compression, filter method and interlace method. Compression and filter must be 0,
// and interlace must be 0 or 1.
Result<void> read_header(const RawChunk& chunk, PngImage& image) {
    if (!chunk.is("IHDR") || chunk.data.size() != 13) return fail(std::string(texts::kPngBadHeader));
    const std::uint8_t* d = chunk.data.data();
    image.width = read_be32(d);
    image.height = read_be32(d + 4);
    image.bit_depth = d[8];
    const std::uint8_t type = d[9];
    if (image.width == 0 || image.height == 0 || image.width > 0x7fffffffu || image.height > 0x7fffffffu)
        return fail(std::string(texts::kPngBadHeader));
    // The colour type is checked before the cast, so ColourType never holds a value other than 0,
    // 2, 3, 4 or 6.
    if (type != 0 && type != 2 && type != 3 && type != 4 && type != 6) return fail(std::string(texts::kPngBadHeader));
    image.colour_type = static_cast<ColourType>(type);
    if (!valid_bit_depth(image.colour_type, image.bit_depth) || d[10] != 0 || d[11] != 0 || d[12] > 1)
        return fail(std::string(texts::kPngBadHeader));
    image.interlaced = d[12] == 1;
    return {};
}

Result<void> read_palette(const RawChunk& chunk, PngImage& image) {
    const std::size_t entries = chunk.data.size() / 3;
    // A palette must hold between 1 and 256 whole RGB triples. For a palette image the count is
    // also bounded by the depth, for example at most 4 entries at bit depth 2.
    if (chunk.data.size() % 3 != 0 || entries == 0 || entries > 256) return fail(std::string(texts::kPngBadPalette));
    if (image.colour_type == ColourType::Palette && entries > (std::size_t{1} << image.bit_depth))
        return fail(std::string(texts::kPngBadPalette));
    image.palette.resize(entries);
    for (std::size_t i = 0; i < entries; ++i)
        image.palette[i] = {chunk.data[3 * i], chunk.data[3 * i + 1], chunk.data[3 * i + 2], 255};
    return {};
}

Result<void> read_transparency(const RawChunk& chunk, PngImage& image) {
    const auto& d = chunk.data;
    const unsigned limit = max_sample(image.bit_depth);
    switch (image.colour_type) {
        case ColourType::Palette:
            // Gives one alpha byte to each palette entry, starting from the first. Fewer bytes
            // leave the remaining entries opaque; more bytes than entries fail.
            if (d.size() > image.palette.size()) return fail(std::string(texts::kPngBadTransparency));
            for (std::size_t i = 0; i < d.size(); ++i) image.palette[i][3] = d[i];
            return {};
        case ColourType::Grey: {
            if (d.size() != 2) return fail(std::string(texts::kPngBadTransparency));
            // Samples are two big-endian bytes whatever the bit depth; the grey key is stored in
            // all three slots.
            const std::uint16_t v = static_cast<std::uint16_t>((d[0] << 8) | d[1]);
            // A key no sample can equal changes no pixel, so it is not kept.
            if (v <= limit) image.colour_key = std::array<std::uint16_t, 3>{v, v, v};
            return {};
        }
        case ColourType::Rgb: {
            if (d.size() != 6) return fail(std::string(texts::kPngBadTransparency));
            std::array<std::uint16_t, 3> key{};
            for (int c = 0; c < 3; ++c) key[c] = static_cast<std::uint16_t>((d[2 * c] << 8) | d[2 * c + 1]);
            if (key[0] <= limit && key[1] <= limit && key[2] <= limit) image.colour_key = key;
            return {};
        }
        // Grey-alpha and RGBA images carry their own alpha channel, so any tRNS for them fails.
        default: return fail(std::string(texts::kPngBadTransparency));
    }
}

/// Bytes of filtered data the IDAT stream must hold, or an error when the image is too large.
Result<std::size_t> filtered_size(const PngImage& image) {
    const std::size_t bpp = image.bits_per_pixel();
    auto rows_size = [&](std::uint32_t w, std::uint32_t h) -> std::size_t {
        if (w == 0 || h == 0) return 0;
        // Each row is one filter byte plus the packed row. Width 10 at 4 bits gives (40 + 7) / 8 +
        // 1 = 6 bytes, so 3 rows need 18.
        return std::size_t{h} * ((std::size_t{w} * bpp + 7) / 8 + 1);
    };
    // Width and height are below 2^31 and bpp at most 64, so row_bytes fits; check the
    // product against the limit before it is formed.
    const std::size_t row_bytes = image.row_bytes();
    // Dividing the limit by the height, instead of multiplying by it, keeps this test free of
    // overflow.
    if (row_bytes + 1 > kMaxPixelBytes / image.height)
        return fail(texts::fill(texts::kPngTooLarge, std::to_string(image.width), std::to_string(image.height)));
    if (!image.interlaced) return rows_size(image.width, image.height);
    std::size_t total = 0;
    // Interlaced data is the seven passes back to back, each with its own row length. Passes with
    // no pixels add nothing, so a 1×1 image has data only in the first pass.
    for (const Adam7Pass& pass : kAdam7) total += rows_size(pass.width(image.width), pass.height(image.height));
    return total;
}

Result<void> decode_pixels(std::span<const std::uint8_t> zlib, PngImage& image) {
    const auto expected = filtered_size(image);
    if (!expected) return std::unexpected(expected.error());
    auto filtered = inflate_exact(zlib, *expected);
    if (!filtered) return std::unexpected(filtered.error());
    const std::size_t row_bytes = image.row_bytes();
    const std::size_t stride = image.filter_stride();
    // The image is zero-filled so that padding bits at the end of sub-byte rows stay zero;
    // scatter_pass rewrites only the bits of real pixels.
    image.data.assign(row_bytes * image.height, 0);
    if (!image.interlaced) return unfilter_rows(*filtered, image.height, row_bytes, stride, image.data.data());

    std::size_t offset = 0;
    std::vector<std::uint8_t> pass_rows;
    for (const Adam7Pass& pass : kAdam7) {
        const std::uint32_t pw = pass.width(image.width), ph = pass.height(image.height);
        // Empty passes have no bytes in the stream, matching rows_size, so offset must not move
        // for them.
        if (pw == 0 || ph == 0) continue;
        const std::size_t pass_row_bytes = (std::size_t{pw} * image.bits_per_pixel() + 7) / 8;
        pass_rows.assign(pass_row_bytes * ph, 0);
        // offset + size stays inside filtered, because inflate_exact returned exactly the total
        // filtered_size summed over these same passes.
        const std::size_t size = ph * (pass_row_bytes + 1);
        auto done = unfilter_rows(std::span(*filtered).subspan(offset, size), ph, pass_row_bytes, stride,
                                  pass_rows.data());
        if (!done) return done;
        scatter_pass(pass, pass_rows.data(), image.width, image.height, image.bits_per_pixel(), image.data.data(),
                     row_bytes);
        offset += size;
    }
    return {};
}

Result<void> check_palette_indices(const PngImage& image) {
    const std::size_t entries = image.palette.size();
    // A palette with 2^depth entries or more covers every index a sample can hold, so no pixel
    // needs to be read.
    if (entries >= (std::size_t{1} << image.bit_depth)) return {};
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.row(y);
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const unsigned index = read_sample(row, x, 1, 0, image.bit_depth);
            if (index >= entries) return fail(texts::fill(texts::kPngBadIndex, std::to_string(index)));
        }
    }
    return {};
}

}  // namespace

Result<PngImage> read_png(std::span<const std::uint8_t> file) {
    auto chunks = split_chunks(file);
    if (!chunks) return std::unexpected(chunks.error());
    PngImage image;
    // chunks is never empty, because split_chunks succeeds only after pushing IEND. read_header
    // fails unless the first chunk is IHDR.
    if (auto header = read_header(chunks->front(), image); !header) return std::unexpected(header.error());

    // These flags enforce the order: PLTE before tRNS and IDAT, tRNS before IDAT, and all IDAT
    // chunks in one unbroken run.
    bool seen_palette = false, seen_transparency = false, in_idat = false, idat_done = false;
    std::vector<std::uint8_t> zlib;
    for (std::size_t i = 1; i < chunks->size(); ++i) {
        const RawChunk& chunk = (*chunks)[i];
        // The first other chunk after an IDAT run closes the run, so any later IDAT is refused as
        // out of order.
        if (in_idat && !chunk.is("IDAT")) {
            in_idat = false;
            idat_done = true;
        }
        if (chunk.is("IHDR")) return std::unexpected(order_error(chunk));
        if (chunk.is("PLTE")) {
            if (seen_palette || seen_transparency || in_idat || idat_done) return std::unexpected(order_error(chunk));
            if (image.colour_type == ColourType::Grey || image.colour_type == ColourType::GreyAlpha)
                return std::unexpected(order_error(chunk));
            seen_palette = true;
            if (image.colour_type == ColourType::Palette) {
                if (auto read = read_palette(chunk, image); !read) return std::unexpected(read.error());
            } else {
                // A suggested palette of a truecolour image: metadata, kept with the others.
                if (chunk.data.size() % 3 != 0 || chunk.data.empty() || chunk.data.size() > 768)
                    return fail(std::string(texts::kPngBadPalette));
                image.chunks_before_idat.push_back(Chunk{chunk.type, {chunk.data.begin(), chunk.data.end()}});
            }
        } else if (chunk.is("tRNS")) {
            if (seen_transparency || in_idat || idat_done) return std::unexpected(order_error(chunk));
            // A palette image's tRNS refers to palette entries, so PLTE must already have been
            // read.
            if (image.colour_type == ColourType::Palette && !seen_palette) return std::unexpected(order_error(chunk));
            seen_transparency = true;
            if (auto read = read_transparency(chunk, image); !read) return std::unexpected(read.error());
        } else if (chunk.is("IDAT")) {
            if (idat_done) return std::unexpected(order_error(chunk));
            if (image.colour_type == ColourType::Palette && !seen_palette)
                return fail(std::string(texts::kPngMissingPalette));
            in_idat = true;
            zlib.insert(zlib.end(), chunk.data.begin(), chunk.data.end());
        } else if (chunk.is("IEND")) {
            if (!in_idat && !idat_done) return fail(std::string(texts::kPngNoImageData));
        } else if (chunk.critical()) {
            return fail(texts::fill(texts::kPngUnknownCritical, name_of(chunk)));
        } else {
            // Ancillary chunks are filed by whether image data has started, so their position
            // relative to IDAT is kept.
            auto& list = (in_idat || idat_done) ? image.chunks_after_idat : image.chunks_before_idat;
            list.push_back(Chunk{chunk.type, {chunk.data.begin(), chunk.data.end()}});
        }
    }
    // Pixels are decoded only here, once all IDAT data is joined, because the zlib stream may be
    // split across any number of IDAT chunks.
    if (auto decoded = decode_pixels(zlib, image); !decoded) return std::unexpected(decoded.error());
    if (image.colour_type == ColourType::Palette) {
        if (auto checked = check_palette_indices(image); !checked) return std::unexpected(checked.error());
    }
    return image;
}

}  // namespace engine::png
