/*
 * Tests image decoding from files built by the shared fixtures. Lossless PNG and WebP must return
 * the same samples in the file's layout, and lossy JPEG, WebP and AVIF must reach the expected
 * layout above a PSNR bound. Other tests show that content, not the file name, picks the decoder,
 * and pin the exact messages for unsupported formats and file errors. Damaged and randomly altered
 * files must give an error starting with the decode prefix, never a crash. Most cases go through
 * decode_bytes, so the file is opened and sniffed as in real use; a few call one decoder directly
 * on a byte span.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "codec/decode.hpp"
#include "codec/decoders.hpp"
#include "fixtures.hpp"

using namespace engine;
using namespace engine::test;

namespace {

// Every failure caused by the image data is expected to start with this text, whatever the format.
constexpr std::string_view kDecodePrefix = "Format error decoding image: ";

// rfind with start position 0 can only match at the very beginning, so this is a prefix test.
bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// Writes the bytes to a file in a temporary directory and decodes it by path. That runs the file
// reading and sniffing that decode_image does, rather than a single decoder.
Result<DecodedImage> decode_bytes(const Bytes& bytes, const std::string& name) {
    TempDir dir;
    write_file(dir / name, bytes);
    return decode_image(dir / name);
}

// A palette-friendly image: k distinct colours in a diagonal pattern.
DecodedImage few_colours(std::uint32_t w, std::uint32_t h, unsigned k, bool with_alpha) {
    // The solid fill is only a starting buffer; the loop below overwrites every pixel.
    DecodedImage image = solid(w, h, with_alpha ? PixelLayout::Rgba8 : PixelLayout::Rgb8, {0, 0, 0, 255});
    const std::size_t ch = with_alpha ? 4 : 3;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            // The colour index follows the diagonals. On a 13×7 image, x + y runs from 0 to 18, so
            // k = 40 uses only 19 colours while k = 2 and k = 16 use all of theirs.
            const unsigned i = (x + y) % k;
            std::uint8_t* px = image.pixels.data() + (static_cast<std::size_t>(y) * w + x) * ch;
            // The channel formulas wrap modulo 256 through the cast, and stay distinct for each
            // index used here.
            px[0] = static_cast<std::uint8_t>(i * 37);
            px[1] = static_cast<std::uint8_t>(255 - i * 11);
            px[2] = static_cast<std::uint8_t>(i * 91);
            // Alpha is 255 for every third index and i × 20 otherwise, wrapping past 255, so the
            // palette cases also carry partial transparency.
            if (with_alpha) px[3] = static_cast<std::uint8_t>(i % 3 == 0 ? 255 : i * 20);
        }
    return image;
}

// Grey samples reduced to `depth` bits by the PNG maker, expanded back the way a PNG
// decoder must: v × 255 / (2^depth − 1).
DecodedImage grey_at_depth(const DecodedImage& grey8, int depth) {
    DecodedImage out = grey8;
    // At depth 2, max is 3. A sample of 200 keeps its top two bits, 200 >> 6 = 3, and expands to
    // 255. A sample of 100 keeps 1 and expands to 85.
    const unsigned max = (1u << depth) - 1;
    for (auto& v : out.pixels) v = static_cast<std::uint8_t>((v >> (8 - depth)) * 255 / max);
    return out;
}

// Adds an alpha channel that is 0 wherever the colour equals the first pixel's.
DecodedImage keyed(const DecodedImage& image, PixelLayout with_alpha) {
    // The output layout must have the same sample width and exactly one more channel, since out_px
    // is taken to be px + bytes.
    const std::size_t ch = channel_count(image.layout), bytes = bytes_per_sample(image.layout);
    const std::size_t px = ch * bytes;
    DecodedImage out = solid(image.width, image.height, with_alpha, {0, 0, 0, 0});
    const std::size_t out_px = out.bytes_per_pixel();
    for (std::size_t i = 0; i < static_cast<std::size_t>(image.width) * image.height; ++i) {
        // Pixels are compared byte for byte with pixel 0, so pixel 0 is always transparent, along
        // with any pixel equal to it.
        const bool transparent = std::memcmp(image.pixels.data() + i * px, image.pixels.data(), px) == 0;
        std::memcpy(out.pixels.data() + i * out_px, image.pixels.data() + i * px, px);
        // Every byte of the alpha sample is set, so a 16-bit alpha becomes 0 or 65535.
        std::memset(out.pixels.data() + i * out_px + px, transparent ? 0x00 : 0xFF, bytes);
    }
    return out;
}

void expect_same_image(const DecodedImage& actual, const DecodedImage& expected) {
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
    EXPECT_EQ(actual.layout, expected.layout);
    // On a mismatch, the largest 8-bit difference shows how far apart the images are, not only
    // that they differ.
    EXPECT_TRUE(actual.pixels == expected.pixels) << "pixels differ, largest 8-bit difference "
                                                  << max_abs_diff(actual, expected);
}

}  // namespace

// Lossless sources must come back sample for sample, in the layout the file carries.
struct LosslessCase {
    // The file and the expected image are functions, so they are built only when a case runs.
    const char* name;
    std::function<Bytes()> file;
    std::function<DecodedImage()> expected;
};

void PrintTo(const LosslessCase& c, std::ostream* os) { *os << c.name; }

class LosslessDecode : public testing::TestWithParam<LosslessCase> {};

TEST_P(LosslessDecode, GivesBackThePixelsInTheFilesLayout) {
    const auto& c = GetParam();
    // Every case uses the same name, and its extension matches none of the formats tested, so only
    // the content can pick the decoder.
    auto decoded = decode_bytes(c.file(), "in.img");
    ASSERT_TRUE(decoded) << decoded.error().message;
    expect_same_image(*decoded, c.expected());
}

// Low-bit-depth grey expands to 8 bits, a tRNS key adds an alpha channel, palettes expand to RGB
// or RGBA, and an animated WebP yields its first frame only.
const LosslessCase kLosslessCases[] = {
    {"png_grey8", [] { return png_bytes(gradient(13, 7, PixelLayout::Grey8)); },
     [] { return gradient(13, 7, PixelLayout::Grey8); }},
    {"png_grey_1bit", [] { return png_bytes(gradient(13, 7, PixelLayout::Grey8), {.bit_depth = 1}); },
     [] { return grey_at_depth(gradient(13, 7, PixelLayout::Grey8), 1); }},
    {"png_grey_2bit", [] { return png_bytes(gradient(13, 7, PixelLayout::Grey8), {.bit_depth = 2}); },
     [] { return grey_at_depth(gradient(13, 7, PixelLayout::Grey8), 2); }},
    {"png_grey_4bit_interlaced",
     [] { return png_bytes(gradient(13, 7, PixelLayout::Grey8), {.interlaced = true, .bit_depth = 4}); },
     [] { return grey_at_depth(gradient(13, 7, PixelLayout::Grey8), 4); }},
    {"png_grey8_trns", [] { return png_bytes(gradient(13, 7, PixelLayout::Grey8), {.trns_key = true}); },
     [] { return keyed(gradient(13, 7, PixelLayout::Grey8), PixelLayout::GreyAlpha8); }},
    {"png_grey_alpha8", [] { return png_bytes(gradient(13, 7, PixelLayout::GreyAlpha8)); },
     [] { return gradient(13, 7, PixelLayout::GreyAlpha8); }},
    {"png_rgb8", [] { return png_bytes(gradient(13, 7, PixelLayout::Rgb8)); },
     [] { return gradient(13, 7, PixelLayout::Rgb8); }},
    {"png_rgb8_trns", [] { return png_bytes(gradient(13, 7, PixelLayout::Rgb8), {.trns_key = true}); },
     [] { return keyed(gradient(13, 7, PixelLayout::Rgb8), PixelLayout::Rgba8); }},
    {"png_rgba8", [] { return png_bytes(gradient(13, 7, PixelLayout::Rgba8)); },
     [] { return gradient(13, 7, PixelLayout::Rgba8); }},
    {"png_rgba8_interlaced", [] { return png_bytes(gradient(13, 7, PixelLayout::Rgba8), {.interlaced = true}); },
     [] { return gradient(13, 7, PixelLayout::Rgba8); }},
    {"png_grey16", [] { return png_bytes(gradient(13, 7, PixelLayout::Grey16)); },
     [] { return gradient(13, 7, PixelLayout::Grey16); }},
    {"png_grey16_trns", [] { return png_bytes(gradient(13, 7, PixelLayout::Grey16), {.trns_key = true}); },
     [] { return keyed(gradient(13, 7, PixelLayout::Grey16), PixelLayout::GreyAlpha16); }},
    {"png_grey_alpha16", [] { return png_bytes(gradient(13, 7, PixelLayout::GreyAlpha16)); },
     [] { return gradient(13, 7, PixelLayout::GreyAlpha16); }},
    {"png_rgb16", [] { return png_bytes(gradient(13, 7, PixelLayout::Rgb16)); },
     [] { return gradient(13, 7, PixelLayout::Rgb16); }},
    {"png_rgb16_trns", [] { return png_bytes(gradient(13, 7, PixelLayout::Rgb16), {.trns_key = true}); },
     [] { return keyed(gradient(13, 7, PixelLayout::Rgb16), PixelLayout::Rgba16); }},
    {"png_rgba16_interlaced", [] { return png_bytes(gradient(13, 7, PixelLayout::Rgba16), {.interlaced = true}); },
     [] { return gradient(13, 7, PixelLayout::Rgba16); }},
    {"png_palette8", [] { return png_bytes(few_colours(13, 7, 40, false), {.palette = true}); },
     [] { return few_colours(13, 7, 40, false); }},
    {"png_palette1", [] { return png_bytes(few_colours(13, 7, 2, false), {.bit_depth = 1, .palette = true}); },
     [] { return few_colours(13, 7, 2, false); }},
    {"png_palette4_trns_interlaced",
     [] { return png_bytes(few_colours(13, 7, 16, true), {.interlaced = true, .bit_depth = 4, .palette = true}); },
     [] { return few_colours(13, 7, 16, true); }},
    {"webp_lossless_rgb", [] { return webp_bytes(gradient(13, 7, PixelLayout::Rgb8), {.lossless = true}); },
     [] { return gradient(13, 7, PixelLayout::Rgb8); }},
    {"webp_lossless_rgba", [] { return webp_bytes(gradient(13, 7, PixelLayout::Rgba8), {.lossless = true}); },
     [] { return gradient(13, 7, PixelLayout::Rgba8); }},
    {"webp_animation_first_frame",
     [] {
         // The second frame is one flat colour, so returning it instead of the first frame would
         // fail the comparison.
         return animated_webp_bytes({gradient(13, 7, PixelLayout::Rgba8), solid(13, 7, PixelLayout::Rgba8, {9, 9, 9, 255})});
     },
     [] { return gradient(13, 7, PixelLayout::Rgba8); }},
};

INSTANTIATE_TEST_SUITE_P(Codec, LosslessDecode, testing::ValuesIn(kLosslessCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// Lossy sources: the layout must match and the pixels stay close to what was encoded.
struct LossyCase {
    const char* name;
    std::function<Bytes()> file;
    DecodedImage source;
    PixelLayout layout;
    // PSNR is compared with a strict greater-than, so the bound itself fails.
    double min_psnr;
};

void PrintTo(const LossyCase& c, std::ostream* os) { *os << c.name; }

class LossyDecode : public testing::TestWithParam<LossyCase> {};

TEST_P(LossyDecode, ComesBackCloseToTheSourceInTheExpectedLayout) {
    const auto& c = GetParam();
    auto decoded = decode_bytes(c.file(), "in.img");
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->layout, c.layout);
    EXPECT_GT(psnr(*decoded, c.source), c.min_psnr);
}

// CMYK and YCCK JPEGs must come out as Rgb8. 10- and 12-bit AVIF must come out in 16-bit layouts,
// and grey JPEG stays Grey8.
const LossyCase kLossyCases[] = {
    {"jpeg_rgb", [] { return jpeg_bytes(gradient(40, 24, PixelLayout::Rgb8)); }, gradient(40, 24, PixelLayout::Rgb8),
     PixelLayout::Rgb8, 35},
    {"jpeg_rgb_progressive", [] { return jpeg_bytes(gradient(40, 24, PixelLayout::Rgb8), {.progressive = true}); },
     gradient(40, 24, PixelLayout::Rgb8), PixelLayout::Rgb8, 35},
    {"jpeg_grey", [] { return jpeg_bytes(gradient(40, 24, PixelLayout::Grey8), {.colour = JpegColour::Grey}); },
     gradient(40, 24, PixelLayout::Grey8), PixelLayout::Grey8, 38},
    {"jpeg_cmyk", [] { return jpeg_bytes(gradient(40, 24, PixelLayout::Rgb8), {.colour = JpegColour::Cmyk}); },
     gradient(40, 24, PixelLayout::Rgb8), PixelLayout::Rgb8, 33},
    {"jpeg_ycck", [] { return jpeg_bytes(gradient(40, 24, PixelLayout::Rgb8), {.colour = JpegColour::Ycck}); },
     gradient(40, 24, PixelLayout::Rgb8), PixelLayout::Rgb8, 33},
    {"webp_lossy_rgb", [] { return webp_bytes(gradient(40, 24, PixelLayout::Rgb8)); }, gradient(40, 24, PixelLayout::Rgb8),
     PixelLayout::Rgb8, 32},
    {"webp_lossy_alpha", [] { return webp_bytes(gradient(40, 24, PixelLayout::Rgba8)); },
     gradient(40, 24, PixelLayout::Rgba8), PixelLayout::Rgba8, 30},
    {"avif_8bit_rgb", [] { return avif_bytes(gradient(40, 24, PixelLayout::Rgb8)); }, gradient(40, 24, PixelLayout::Rgb8),
     PixelLayout::Rgb8, 40},
    {"avif_8bit_alpha", [] { return avif_bytes(gradient(40, 24, PixelLayout::Rgba8)); },
     gradient(40, 24, PixelLayout::Rgba8), PixelLayout::Rgba8, 40},
    {"avif_10bit_alpha", [] { return avif_bytes(gradient(40, 24, PixelLayout::Rgba16), {.depth = 10}); },
     gradient(40, 24, PixelLayout::Rgba16), PixelLayout::Rgba16, 40},
    {"avif_12bit_rgb", [] { return avif_bytes(gradient(40, 24, PixelLayout::Rgb16), {.depth = 12}); },
     gradient(40, 24, PixelLayout::Rgb16), PixelLayout::Rgb16, 40},
};

INSTANTIATE_TEST_SUITE_P(Codec, LossyDecode, testing::ValuesIn(kLossyCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(CodecDecode, WideAvifKeepsMoreThanEightBitsOfPrecision) {
    // A ramp finer than 8-bit steps: a 12-bit AVIF must keep neighbours apart in its 16-bit output.
    DecodedImage ramp = solid(64, 8, PixelLayout::Rgb16, {0, 0, 0, 255});
    for (std::size_t i = 0; i < 64 * 8; ++i) {
        // i % 64 is the column, so each row climbs from 30000 in steps of 16, far finer than the
        // 257 between widened 8-bit levels. The last column is 30000 + 63 × 16 = 31008.
        const auto v = static_cast<std::uint16_t>(30000 + (i % 64) * 16);
        for (int c = 0; c < 3; ++c) std::memcpy(ramp.pixels.data() + (i * 3 + c) * 2, &v, 2);
    }
    auto decoded = decode_avif(avif_bytes(ramp, {.depth = 12}));
    ASSERT_TRUE(decoded) << decoded.error().message;
    ASSERT_EQ(decoded->layout, PixelLayout::Rgb16);
    std::uint16_t first, last;
    std::memcpy(&first, decoded->pixels.data(), 2);
    // Offset 63 × 6 is the first channel of pixel 63 in the top row.
    std::memcpy(&last, decoded->pixels.data() + 63 * 6, 2);
    EXPECT_NEAR(first, 30000, 64);
    EXPECT_NEAR(last, 30000 + 63 * 16, 64);
    // Eight bits widened by ×257 would leave only multiples of 257.
    int off_grid = 0;
    for (std::size_t x = 0; x < 64; ++x) {
        std::uint16_t v;
        std::memcpy(&v, decoded->pixels.data() + x * 6, 2);
        // Counts the top-row samples that are not multiples of 257. More than 48 of 64 shows the
        // extra bits survived, while a few can land on the grid by chance.
        off_grid += v % 257 != 0;
    }
    EXPECT_GT(off_grid, 48);
}

TEST(CodecDecode, ContentDecidesOverTheName) {
    const DecodedImage source = gradient(9, 5, PixelLayout::Rgba8);
    // A PNG named .jpg and a lossless WebP named .avif decode as what they are.
    auto png = decode_bytes(png_bytes(source), "photo.jpg");
    ASSERT_TRUE(png) << png.error().message;
    expect_same_image(*png, source);
    auto webp = decode_bytes(webp_bytes(source, {.lossless = true}), "picture.avif");
    ASSERT_TRUE(webp) << webp.error().message;
    expect_same_image(*webp, source);
}

// Files led by a general HEIF brand may be AVIF: the AVIF decoder decides, not the sniffer.
TEST(CodecDecode, AvifWithAGeneralHeifBrandDecodes) {
    Bytes avif = avif_bytes(gradient(9, 5, PixelLayout::Rgb8));
    // Bytes 4 to 7 hold the ftyp box type, and bytes 8 to 11 hold the major brand that is replaced
    // below.
    ASSERT_EQ(std::memcmp(avif.data() + 4, "ftypavif", 8), 0);
    std::memcpy(avif.data() + 8, "mif1", 4);
    auto decoded = decode_bytes(avif, "picture.img");
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->width, 9u);

    // With the heic brand, the file is refused as HEIF even though its name ends in .avif.
    std::memcpy(avif.data() + 8, "heic", 4);
    auto heic = decode_bytes(avif, "picture.avif");
    ASSERT_FALSE(heic);
    EXPECT_EQ(heic.error().message, "Format error decoding image: The HEIF format is not supported");
}

TEST(CodecDecode, AvifWithoutPixelInformationBoxDecodes) {
    // Older writers leave out the pixi property that strict parsing requires.
    Bytes avif = avif_bytes(gradient(9, 5, PixelLayout::Rgb8));
    // std::begin on the string literal includes its terminating zero, so only the first four
    // characters are searched for.
    auto at = std::search(avif.begin(), avif.end(), std::begin("pixi"), std::begin("pixi") + 4);
    ASSERT_NE(at, avif.end());
    // Renaming the box type leaves every size field intact, so the file still parses; only the
    // property is gone.
    std::memcpy(&*at, "zzzz", 4);
    auto decoded = decode_avif(avif);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_GT(psnr(*decoded, gradient(9, 5, PixelLayout::Rgb8)), 40);
}

TEST(CodecDecode, JpegWarningsAreNeitherPrintedNorFatal) {
    // Stray bytes between two header segments make the library warn ("extraneous bytes");
    // the picture is still whole, so it decodes, and nothing reaches standard error.
    Bytes jpeg = jpeg_bytes(gradient(32, 32, PixelLayout::Rgb8));
    // A JPEG starts with FF D8, then the APP0 marker at bytes 2–3 and its big-endian length at
    // 4–5, which counts the length bytes themselves. With a length of 16, the next marker starts
    // at byte 20.
    const std::size_t after_app0 = 4 + ((std::size_t{jpeg[4]} << 8) | jpeg[5]);
    ASSERT_EQ(jpeg[after_app0], 0xFF);
    // The three stray bytes go just before the next marker, which is where the library reports
    // extraneous data.
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(after_app0), {0x12, 0x34, 0x56});
    // Standard error is captured only around the decode call, so anything the library prints there
    // is caught.
    testing::internal::CaptureStderr();
    auto decoded = decode_jpeg(jpeg);
    const std::string printed = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_GT(psnr(*decoded, gradient(32, 32, PixelLayout::Rgb8)), 35);
    EXPECT_EQ(printed, "");
}

struct RefusedCase {
    const char* name;
    Bytes content;
    const char* file_name;
    const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedInput : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedInput, FailsWithTheDecodeError) {
    const auto& c = GetParam();
    auto decoded = decode_bytes(c.content, c.file_name);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().message, c.message);
}

// The GIF and TIFF signatures carry other extensions, so the refusal must come from sniffing the
// content. Unknown text and an empty file with no known extension cannot be placed at all.
const RefusedCase kRefusedCases[] = {
    {"gif_named_png", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, "x.png",
     "Format error decoding image: The GIF format is not supported"},
    {"tiff_named_jpg", {'I', 'I', '*', 0, 8, 0, 0, 0, 0, 0}, "x.jpg",
     "Format error decoding image: The TIFF format is not supported"},
    {"text_without_known_extension", {'h', 'e', 'l', 'l', 'o'}, "notes.txt",
     "Format error decoding image: The image format could not be determined"},
    {"empty_without_extension", {}, "blank", "Format error decoding image: The image format could not be determined"},
};

INSTANTIATE_TEST_SUITE_P(Codec, RefusedInput, testing::ValuesIn(kRefusedCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(CodecDecode, MissingFileIsAnOpenError) {
    TempDir dir;
    auto decoded = decode_image(dir / "absent.png");
    ASSERT_FALSE(decoded);
    // The text after the colon is the system's error message, so this comparison depends on the
    // platform's wording.
    EXPECT_EQ(decoded.error().message, "Cannot open file: No such file or directory");
}

TEST(CodecDecode, FolderIsAReadError) {
    TempDir dir;
    // The path exists and ends in .png, but opening it for reading must still fail because it is a
    // directory.
    std::filesystem::create_directory(dir / "folder.png");
    auto decoded = decode_image(dir / "folder.png");
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().message, "Cannot read file: Is a directory");
}

// Every format: empty, a few bytes, cut in half, and a valid file with damaged bytes.
struct DamagedCase {
    const char* name;
    const char* file_name;
    std::function<Bytes()> file;
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class DamagedInput : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedInput, IsAnErrorNeverACrash) {
    const auto& c = GetParam();
    auto decoded = decode_bytes(c.file(), c.file_name);
    // The streamed dimensions are evaluated only if the assertion fails, which is exactly when
    // decoded holds an image.
    ASSERT_FALSE(decoded) << "decoded " << decoded->width << "x" << decoded->height;
    EXPECT_TRUE(starts_with(decoded.error().message, kDecodePrefix)) << decoded.error().message;
}

// Never grows the buffer; a keep larger than the size returns the bytes unchanged.
Bytes cut(Bytes bytes, std::size_t keep) {
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

Bytes half(Bytes bytes) { return cut(bytes, bytes.size() / 2); }

// A linear congruential generator pads the prefix to total bytes, taking the top byte of each
// state because its low bits repeat quickly. The same seed always gives the same bytes, and a
// prefix already at total is returned unchanged.
Bytes random_after(Bytes prefix, std::size_t total, std::uint32_t seed) {
    std::uint32_t state = seed;
    while (prefix.size() < total) {
        state = state * 1664525u + 1013904223u;
        prefix.push_back(static_cast<std::uint8_t>(state >> 24));
    }
    return prefix;
}

// Flips one byte of the first chunk of `type`, leaving its CRC as it was.
Bytes png_with_bad_crc(const char* type) {
    // PNG chunks start after the 8-byte signature. Each chunk is a 4-byte big-endian length, a
    // 4-byte type, the data and a 4-byte CRC, hence the step of 12 + length. Offset i + 8 is the
    // chunk's first data byte. If no chunk of the type is found, the file comes back undamaged.
    Bytes png = png_bytes(gradient(16, 16, PixelLayout::Rgb8));
    for (std::size_t i = 8; i + 8 < png.size();) {
        const std::uint32_t length = (std::uint32_t{png[i]} << 24) | (png[i + 1] << 16) | (png[i + 2] << 8) | png[i + 3];
        if (std::memcmp(png.data() + i + 4, type, 4) == 0) {
            png[i + 8] ^= 0x01;
            return png;
        }
        i += 12 + length;
    }
    return png;
}

// A JPEG whose frame header claims 13-bit samples: mozjpeg stops with a fatal error.
Bytes jpeg_with_bad_precision() {
    // Only the baseline frame marker FF C0 is searched for. Its segment holds the marker, a 2-byte
    // length, then the precision byte at i + 4.
    Bytes jpeg = jpeg_bytes(gradient(16, 16, PixelLayout::Rgb8));
    for (std::size_t i = 2; i + 4 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 4] = 13;
            break;
        }
    return jpeg;
}

// Each file name's extension matches the format of its bytes. That includes the random-byte PNG,
// whose expected failure is still a decode error with the prefix.
const DamagedCase kDamagedCases[] = {
    {"png_empty", "a.png", [] { return Bytes{}; }},
    {"png_signature_only", "a.png", [] { return cut(png_bytes(gradient(16, 16, PixelLayout::Rgb8)), 8); }},
    {"png_half", "a.png", [] { return half(png_bytes(gradient(16, 16, PixelLayout::Rgb8))); }},
    {"png_random_after_signature", "a.png", [] { return random_after(cut(png_bytes(gradient(2, 2, PixelLayout::Rgb8)), 8), 400, 7); }},
    {"png_random_bytes", "a.png", [] { return random_after({}, 400, 8); }},
    {"png_bad_ihdr_crc", "a.png", [] { return png_with_bad_crc("IHDR"); }},
    {"png_bad_idat_crc", "a.png", [] { return png_with_bad_crc("IDAT"); }},
    {"jpeg_empty", "a.jpg", [] { return Bytes{}; }},
    {"jpeg_marker_only", "a.jpg", [] { return Bytes{0xFF, 0xD8, 0xFF}; }},
    {"jpeg_half", "a.jpg", [] { return half(jpeg_bytes(gradient(64, 64, PixelLayout::Rgb8))); }},
    {"jpeg_half_progressive", "a.jpg", [] { return half(jpeg_bytes(gradient(64, 64, PixelLayout::Rgb8), {.progressive = true})); }},
    {"jpeg_random_after_marker", "a.jpg", [] { return random_after({0xFF, 0xD8, 0xFF}, 400, 9); }},
    {"jpeg_bad_precision", "a.jpg", [] { return jpeg_with_bad_precision(); }},
    {"webp_empty", "a.webp", [] { return Bytes{}; }},
    {"webp_header_only", "a.webp", [] { return cut(webp_bytes(gradient(16, 16, PixelLayout::Rgb8)), 16); }},
    {"webp_half_lossy", "a.webp", [] { return half(webp_bytes(gradient(64, 64, PixelLayout::Rgb8))); }},
    {"webp_half_lossless", "a.webp", [] { return half(webp_bytes(gradient(64, 64, PixelLayout::Rgba8), {.lossless = true})); }},
    {"webp_random_after_header", "a.webp", [] { return random_after(cut(webp_bytes(gradient(2, 2, PixelLayout::Rgb8)), 16), 400, 10); }},
    {"webp_half_animation", "a.webp",
     [] { return half(animated_webp_bytes({gradient(32, 32, PixelLayout::Rgb8), gradient(32, 32, PixelLayout::Rgb8)})); }},
    {"avif_empty", "a.avif", [] { return Bytes{}; }},
    {"avif_header_only", "a.avif", [] { return cut(avif_bytes(gradient(16, 16, PixelLayout::Rgb8)), 16); }},
    {"avif_half", "a.avif", [] { return half(avif_bytes(gradient(64, 64, PixelLayout::Rgb8))); }},
    {"avif_random_after_header", "a.avif", [] { return random_after(cut(avif_bytes(gradient(2, 2, PixelLayout::Rgb8)), 16), 400, 11); }},
};

INSTANTIATE_TEST_SUITE_P(Codec, DamagedInput, testing::ValuesIn(kDamagedCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// Random damage anywhere in valid files: whatever comes back, it is a value, not a crash.
TEST(CodecDecode, SurvivesRandomByteDamageInEveryFormat) {
    using Decoder = Result<DecodedImage> (*)(std::span<const std::uint8_t>);
    // The sources carry orientation metadata, interlacing and progressive coding, so damage can
    // also land in those parsing paths.
    const std::pair<Decoder, Bytes> sources[] = {
        {decode_png, png_bytes(gradient(24, 16, PixelLayout::Rgba8), {.interlaced = true, .exif_orientation = 6})},
        {decode_jpeg, jpeg_bytes(gradient(24, 16, PixelLayout::Rgb8), {.progressive = true, .exif_orientation = 6})},
        {decode_webp, webp_bytes(gradient(24, 16, PixelLayout::Rgba8), {.exif_orientation = 6})},
        {decode_webp, webp_bytes(gradient(24, 16, PixelLayout::Rgba8), {.lossless = true})},
        {decode_avif, avif_bytes(gradient(24, 16, PixelLayout::Rgba8), {.irot = 1})},
    };
    // A fixed seed makes every run damage the same bytes, so a failure can be repeated.
    std::uint32_t state = 12345;
    auto next = [&] { return state = state * 1664525u + 1013904223u; };
    for (const auto& [decode, valid] : sources) {
        for (int round = 0; round < 150; ++round) {
            Bytes damaged = valid;
            // Each round changes 1 to 4 bytes at positions and values taken from the generator.
            const int flips = 1 + static_cast<int>(next() % 4);
            for (int f = 0; f < flips; ++f) damaged[next() % damaged.size()] = static_cast<std::uint8_t>(next() >> 24);
            // Every fifth round also truncates to a random length below the current size, possibly
            // to nothing.
            if (round % 5 == 0) damaged.resize(next() % damaged.size());
            auto decoded = decode(damaged);
            // A successful decode, even of damaged data, must have a buffer exactly row_bytes ×
            // height long.
            if (decoded)
                EXPECT_EQ(decoded->pixels.size(), decoded->row_bytes() * decoded->height);
            else
                EXPECT_TRUE(starts_with(decoded.error().message, kDecodePrefix)) << decoded.error().message;
        }
    }
}
