/*
 * Checks that decode_image applies each format's stored orientation (EXIF in PNG, JPEG and WebP,
 * irot and imir boxes in AVIF) by encoding a four-colour test card, decoding it and reading the
 * colour at each quadrant's centre along with the swapped or kept size. A second group feeds
 * exif_orientation hand-damaged TIFF payloads and expects 1 for each of them. A last test flips
 * random bytes in many payloads and only asks that the answer stays within 1 to 8.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "codec/decode.hpp"
#include "codec/exif.hpp"
#include "fixtures.hpp"

using namespace engine;
using namespace engine::test;

namespace {

// The enum values index kColours, and quadrants() computes its index q as 2 for the bottom half
// plus 1 for the right half, so R, G, B, W land in TL, TR, BL, BR order.
enum Colour { R, G, B, W };
constexpr std::array<std::array<std::uint8_t, 3>, 4> kColours = {{{220, 30, 30}, {30, 200, 40}, {30, 40, 210}, {240, 240, 240}}};

// 64×32 with four flat quadrants: red top-left, green top-right, blue bottom-left, white
// bottom-right. Flat 32×16 blocks survive lossy coding, and the aspect shows a turn.
DecodedImage quadrants() {
    DecodedImage image = solid(64, 32, PixelLayout::Rgb8, {0, 0, 0, 255});
    for (std::uint32_t y = 0; y < 32; ++y)
        for (std::uint32_t x = 0; x < 64; ++x) {
            // Example: pixel (40, 20) has y >= 16 giving 2 and x >= 32 giving 1, so q is 3 and it
            // is painted white.
            const int q = (y >= 16 ? 2 : 0) + (x >= 32 ? 1 : 0);
            // Rgb8 rows are 64 pixels of 3 bytes, so the pixel starts at (y * 64 + x) * 3.
            std::memcpy(image.pixels.data() + (y * 64 + x) * 3, kColours[q].data(), 3);
        }
    return image;
}

// Colour at the centre of each quadrant of the shown image, in the order TL, TR, BL, BR.
void expect_quadrants(const DecodedImage& image, std::array<Colour, 4> expected) {
    // The index below assumes 3 bytes per pixel, so the decoded image is brought to RGB8 whatever
    // layout the decoder gave.
    const auto rgb = to_rgb8(image);
    const std::uint32_t w = image.width, h = image.height;
    // Quarter points are quadrant centres: a turned 32×64 result samples x at 8 and 24 and y at 16
    // and 48.
    const std::uint32_t xs[2] = {w / 4, w * 3 / 4}, ys[2] = {h / 4, h * 3 / 4};
    for (int q = 0; q < 4; ++q) {
        // q / 2 picks the row and q % 2 the column, so q = 2 reads (xs[0], ys[1]), the
        // bottom-left; the tolerance of 40 per channel absorbs lossy coding.
        const std::size_t at = (static_cast<std::size_t>(ys[q / 2]) * w + xs[q % 2]) * 3;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(rgb[at + c], kColours[expected[q]][c], 40) << "quadrant " << q << " channel " << c;
    }
}

}  // namespace

struct OrientationCase {
    const char* name;
    const char* file_name;
    std::function<Bytes(const DecodedImage&)> file;
    std::array<Colour, 4> shown;  // TL, TR, BL, BR after the stored orientation is applied
    bool turned;                  // width and height swap
};

void PrintTo(const OrientationCase& c, std::ostream* os) { *os << c.name; }

class StoredOrientation : public testing::TestWithParam<OrientationCase> {};

TEST_P(StoredOrientation, IsAppliedWhenDecoding) {
    const auto& c = GetParam();
    TempDir dir;
    write_file(dir / c.file_name, c.file(quadrants()));
    auto decoded = decode_image(dir / c.file_name);
    ASSERT_TRUE(decoded) << decoded.error().message;
    // Orientations that swap sides turn the 64×32 card into 32×64.
    EXPECT_EQ(decoded->width, c.turned ? 32u : 64u);
    EXPECT_EQ(decoded->height, c.turned ? 64u : 32u);
    expect_quadrants(*decoded, c.shown);
}

Bytes png_oriented(const DecodedImage& image, std::uint16_t orientation) {
    return png_bytes(image, {.exif_orientation = orientation});
}

// Example: a clockwise turn (6) moves blue from bottom-left to top-left and red to top-right, so
// TL, TR, BL, BR read B, R, W, G; the out-of-range value 9 decodes as upright.
const OrientationCase kOrientationCases[] = {
    {"png_1_upright", "a.png", [](auto& i) { return png_oriented(i, 1); }, {R, G, B, W}, false},
    {"png_2_mirrored", "a.png", [](auto& i) { return png_oriented(i, 2); }, {G, R, W, B}, false},
    {"png_3_half_turn", "a.png", [](auto& i) { return png_oriented(i, 3); }, {W, B, G, R}, false},
    {"png_4_flipped", "a.png", [](auto& i) { return png_oriented(i, 4); }, {B, W, R, G}, false},
    {"png_5_transposed", "a.png", [](auto& i) { return png_oriented(i, 5); }, {R, B, G, W}, true},
    {"png_6_clockwise", "a.png", [](auto& i) { return png_oriented(i, 6); }, {B, R, W, G}, true},
    {"png_7_transversed", "a.png", [](auto& i) { return png_oriented(i, 7); }, {W, G, B, R}, true},
    {"png_8_anticlockwise", "a.png", [](auto& i) { return png_oriented(i, 8); }, {G, W, R, B}, true},
    {"png_9_invalid_is_upright", "a.png", [](auto& i) { return png_oriented(i, 9); }, {R, G, B, W}, false},
    {"jpeg_6_clockwise", "a.jpg", [](auto& i) { return jpeg_bytes(i, {.exif_orientation = 6}); }, {B, R, W, G}, true},
    {"jpeg_8_anticlockwise", "a.jpg", [](auto& i) { return jpeg_bytes(i, {.exif_orientation = 8}); }, {G, W, R, B}, true},
    {"jpeg_3_half_turn", "a.jpg", [](auto& i) { return jpeg_bytes(i, {.exif_orientation = 3}); }, {W, B, G, R}, false},
    {"webp_6_clockwise", "a.webp", [](auto& i) { return webp_bytes(i, {.exif_orientation = 6}); }, {B, R, W, G}, true},
    {"webp_8_lossless_anticlockwise", "a.webp",
     [](auto& i) { return webp_bytes(i, {.lossless = true, .exif_orientation = 8}); }, {G, W, R, B}, true},
    {"webp_animated_6_clockwise", "a.webp", [](auto& i) { return animated_webp_bytes({i, i}, {.exif_orientation = 6}); },
     {B, R, W, G}, true},
    {"avif_irot1_anticlockwise", "a.avif", [](auto& i) { return avif_bytes(i, {.irot = 1}); }, {G, W, R, B}, true},
    {"avif_irot3_clockwise", "a.avif", [](auto& i) { return avif_bytes(i, {.irot = 3}); }, {B, R, W, G}, true},
    {"avif_imir1_mirrored", "a.avif", [](auto& i) { return avif_bytes(i, {.imir = 1}); }, {G, R, W, B}, false},
    {"avif_imir0_flipped", "a.avif", [](auto& i) { return avif_bytes(i, {.imir = 0}); }, {B, W, R, G}, false},
    // Rotation first, then the mirror: a quarter turn anticlockwise and a top-bottom swap transpose.
    {"avif_irot1_imir0_transposed", "a.avif", [](auto& i) { return avif_bytes(i, {.irot = 1, .imir = 0}); },
     {R, B, G, W}, true},
};

INSTANTIATE_TEST_SUITE_P(Codec, StoredOrientation, testing::ValuesIn(kOrientationCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// The Exif reader sees untrusted bytes: it answers 1 for anything it cannot read safely.
struct ExifCase {
    const char* name;
    Bytes payload;
    int orientation;
};

void PrintTo(const ExifCase& c, std::ostream* os) { *os << c.name; }

class ExifReader : public testing::TestWithParam<ExifCase> {};

TEST_P(ExifReader, ReadsOnlyAWellFormedOrientation) {
    EXPECT_EQ(exif_orientation(GetParam().payload), GetParam().orientation);
}

// Puts the "Exif\0\0" header before the TIFF data, so the reader is checked both with and without
// it.
Bytes with_prefix(Bytes tiff) {
    tiff.insert(tiff.begin(), {'E', 'x', 'i', 'f', 0, 0});
    return tiff;
}

// at() throws on a bad offset, so a wrong index fails while the table is built instead of writing
// past the buffer.
Bytes patched(Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

Bytes truncated(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// Offsets follow the TIFF layout of the little-endian payload: byte order at 0, magic 42 at 2, IFD
// offset at 4, entry count at 8, tag at 10, type at 12, value at 18; the entry-count case also
// moves the tag off 0x0112, so the reader must scan entries past the end.
const ExifCase kExifCases[] = {
    {"little_endian", exif_payload(6), 6},
    {"big_endian", exif_payload(8, true), 8},
    {"with_exif_prefix", with_prefix(exif_payload(3)), 3},
    {"empty", {}, 1},
    {"prefix_only", with_prefix({}), 1},
    {"unknown_byte_order", patched(exif_payload(6), 0, 'X'), 1},
    {"wrong_magic", patched(exif_payload(6), 2, 43), 1},
    {"ifd_offset_past_end", patched(exif_payload(6), 4, 200), 1},
    {"entry_count_past_end", patched(patched(exif_payload(6), 8, 60), 10, 0x13), 1},
    {"truncated_entry", truncated(exif_payload(6), 16), 1},
    {"wrong_type", patched(exif_payload(6), 12, 4), 1},
    {"zero_value", patched(exif_payload(6), 18, 0), 1},
    {"value_above_eight", patched(exif_payload(6), 18, 9), 1},
    {"other_tag_only", patched(exif_payload(6), 10, 0x13), 1},
};

INSTANTIATE_TEST_SUITE_P(Codec, ExifReader, testing::ValuesIn(kExifCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// A fixed seed makes every run the same, and payloads cover orientation values 0 to 9 in both byte
// orders.
TEST(CodecExif, RandomPayloadsNeverReadOutside) {
    std::uint32_t state = 99;
    for (int round = 0; round < 2000; ++round) {
        Bytes payload = exif_payload(static_cast<std::uint16_t>(round % 10), round % 2 == 0);
        const std::size_t flips = 1 + round % 5;
        for (std::size_t f = 0; f < flips; ++f) {
            // uint32 wrap makes this an LCG modulo 2^32; the higher bits are used because the low
            // bits of such a generator repeat quickly.
            state = state * 1664525u + 1013904223u;
            payload[(state >> 8) % payload.size()] = static_cast<std::uint8_t>(state >> 24);
        }
        // Every third round is cut to a random length, which can be zero and so also reaches the
        // empty case.
        if (round % 3 == 0) payload.resize((state >> 4) % payload.size());
        const int orientation = exif_orientation(payload);
        EXPECT_GE(orientation, 1);
        EXPECT_LE(orientation, 8);
    }
}
