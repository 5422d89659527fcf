// Writes a small seed corpus for png_fuzz: every colour type and bit depth, with and
// without interlacing, palettes with tRNS, colour keys and ancillary chunks.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <libdeflate.h>

#include "png/deflate.hpp"
#include "png/encode.hpp"
#include "png/filters.hpp"
#include "png/read/chunks.hpp"
#include "png/read/deinterlace.hpp"

using namespace engine::png;

namespace {

// Fills every sample with (x*7 + y*13 + c*5) mod (max_sample(depth)+1), so neighbouring pixels and
// channels differ. For example, at depth 1, x=1, y=0, c=0 gives 7 mod 2 = 1.
PngImage pattern(ColourType type, std::uint8_t depth, std::uint32_t w, std::uint32_t h) {
    PngImage image;
    image.width = w;
    image.height = h;
    image.colour_type = type;
    image.bit_depth = depth;
    image.data.assign(image.row_bytes() * h, 0);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            for (std::size_t c = 0; c < image.channels(); ++c)
                write_sample(image.row(y), x, image.channels(), c, depth,
                             static_cast<unsigned>((x * 7 + y * 13 + c * 5) % (max_sample(depth) + 1)));
    // There are max_sample(depth)+1 entries, one for each value the pattern can write. Alpha is
    // 255 except on every third index, where it equals the index, so entry 0 is fully transparent.
    if (type == ColourType::Palette)
        for (unsigned i = 0; i <= max_sample(depth); ++i)
            image.palette.push_back({static_cast<std::uint8_t>(i * 9), static_cast<std::uint8_t>(255 - i),
                                     static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(i % 3 ? 255 : i)});
    return image;
}

// Adam7: each pass's pixels as their own small image, filtered separately.
std::vector<std::uint8_t> interlaced_stream(const PngImage& image) {
    // The pass streams are concatenated in kAdam7 order and compressed as one zlib stream by
    // encode.
    std::vector<std::uint8_t> out;
    for (const Adam7Pass& pass : kAdam7) {
        const std::uint32_t pw = pass.width(image.width), ph = pass.height(image.height);
        // A pass with no columns or no rows adds no bytes at all, not even filter bytes. Small
        // images such as 5x3 have such passes.
        if (pw == 0 || ph == 0) continue;
        // The copy keeps the colour type, depth and palette. Only the size and pixel buffer are
        // replaced with the pass's pixels.
        PngImage sub = image;
        sub.width = pw;
        sub.height = ph;
        sub.data.assign(sub.row_bytes() * ph, 0);
        for (std::uint32_t y = 0; y < ph; ++y)
            for (std::uint32_t x = 0; x < pw; ++x)
                for (std::size_t c = 0; c < image.channels(); ++c)
                    write_sample(sub.row(y), x, image.channels(), c, image.bit_depth,
                                 read_sample(image.row(pass.y0 + y * pass.dy), pass.x0 + x * pass.dx,
                                             image.channels(), c, image.bit_depth));
        // Each pass is filtered on its own, so the first row of a pass has no previous row from
        // another pass.
        const auto filtered = filter_image(sub, FilterStrategy::Entropy);
        out.insert(out.end(), filtered.begin(), filtered.end());
    }
    return out;
}

std::vector<std::uint8_t> encode(const PngImage& image, bool interlace) {
    // write_png writes an IHDR with no interlacing, and the byte is patched below.
    const auto raw = interlace ? interlaced_stream(image) : filter_image(image, FilterStrategy::Entropy);
    auto file = write_png(image, *zlib_compress(raw, 6));
    if (interlace) {
        // The offset is 8 signature bytes, plus 8 for IHDR's length and type, plus 12 into its
        // data, giving byte 28. The CRC starts at byte 29, right after the 13 data bytes.
        file[8 + 8 + 12] = 1;  // IHDR's interlace byte, then its CRC again
        // The CRC covers IHDR's type and data, 4 + 13 = 17 bytes starting at byte 12. It is
        // written back big-endian.
        const std::uint32_t crc = libdeflate_crc32(0, file.data() + 12, 17);
        for (int i = 0; i < 4; ++i) file[8 + 8 + 13 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    }
    return file;
}

}  // namespace

// Exit status 2 means wrong usage. Missing parent folders of DIR are created.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    struct Kind {
        ColourType type;
        std::uint8_t depth;
    };
    // Fifteen colour type and depth pairs, each written plain and interlaced, give 30 seeds named
    // seed0 to seed29.
    const Kind kinds[] = {{ColourType::Grey, 1},      {ColourType::Grey, 2},      {ColourType::Grey, 4},
                          {ColourType::Grey, 8},      {ColourType::Grey, 16},     {ColourType::Rgb, 8},
                          {ColourType::Rgb, 16},      {ColourType::Palette, 1},   {ColourType::Palette, 2},
                          {ColourType::Palette, 4},   {ColourType::Palette, 8},   {ColourType::GreyAlpha, 8},
                          {ColourType::GreyAlpha, 16}, {ColourType::Rgba, 8},     {ColourType::Rgba, 16}};
    int n = 0;
    for (const Kind& kind : kinds)
        for (bool interlace : {false, true}) {
            // n counts every seed across both loops, so widths cycle through 5 to 8 and heights
            // through 3 to 7.
            PngImage image = pattern(kind.type, kind.depth, 5 + n % 4, 3 + n % 5);
            if (kind.type == ColourType::Grey) image.colour_key = std::array<std::uint16_t, 3>{1, 1, 1};
            if (kind.type == ColourType::Rgb) image.colour_key = std::array<std::uint16_t, 3>{0, 5, 10};
            // n is read here before the file name below increments it. Every third seed gets a
            // tEXt chunk before IDAT, and every fourth a tIME chunk after it.
            if (n % 3 == 0) image.chunks_before_idat.push_back(Chunk{{'t', 'E', 'X', 't'}, {'k', 0, 'v'}});
            if (n % 4 == 0) image.chunks_after_idat.push_back(Chunk{{'t', 'I', 'M', 'E'}, {7, 0xe9, 1, 2, 3, 4, 5}});
            const auto file = encode(image, interlace);
            // A stream that fails to open or write is not checked, so such a seed is silently
            // missing.
            std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(n++) + ".png", std::ios::binary)
                .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        }
    return 0;
}
