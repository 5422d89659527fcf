/*
 * Tests conversion of decoded images of every pixel layout to 8-bit RGBA and RGB, the transparency
 * check, and turning by orientation. Small images are built by hand with samples written in host
 * byte order. The expected bytes show the rounding, clamping and NaN rules of the conversion. Two
 * direct tests cover a width × height product that wraps around and a pixel buffer shorter than
 * the size claims.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "codec/image.hpp"
#include "codec/orientation.hpp"

using namespace engine;

namespace {

// Builds a 1×1 image whose buffer is zero-filled to one pixel. It writes each sample at the width
// bytes_per_sample reports: one byte, a host-order uint16, or otherwise a float. Samples not given
// stay zero.
DecodedImage one_pixel(PixelLayout layout, std::vector<double> samples) {
    DecodedImage image;
    image.width = 1;
    image.height = 1;
    image.layout = layout;
    image.pixels.resize(image.bytes_per_pixel());
    for (std::size_t c = 0; c < samples.size(); ++c) {
        switch (bytes_per_sample(layout)) {
        case 1: image.pixels[c] = static_cast<std::uint8_t>(samples[c]); break;
        case 2: {
            const auto v = static_cast<std::uint16_t>(samples[c]);
            std::memcpy(image.pixels.data() + c * 2, &v, 2);
            break;
        }
        // Any width other than 1 or 2 is treated as a 4-byte float, so a NaN sample is stored as a
        // float NaN.
        default: {
            const auto v = static_cast<float>(samples[c]);
            std::memcpy(image.pixels.data() + c * 4, &v, 4);
        }
        }
    }
    return image;
}

}  // namespace

struct ConvertCase {
    const char* name;
    DecodedImage image;
    std::vector<std::uint8_t> rgba;
    std::vector<std::uint8_t> rgb;
};

// Lets Google Test print the case name instead of dumping the image bytes when a case fails.
void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

// Each case checks both outputs: to_rgba8 must add 255 alpha where the layout has none, and
// to_rgb8 must drop alpha.
class PixelConversion : public testing::TestWithParam<ConvertCase> {};

TEST_P(PixelConversion, GivesTheExpectedEightBitSamples) {
    const auto& c = GetParam();
    EXPECT_EQ(to_rgba8(c.image), c.rgba);
    EXPECT_EQ(to_rgb8(c.image), c.rgb);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// 16-bit samples divide by 257 and round: 257→1, 32768→127.5→128, 128→0.498→0, 32896→128. Float
// samples scale by 255 after clamping to 0..1: 0.5→127.5→128, 0.25→63.75→64, −0.5→0, 1.5→255, and
// NaN gives 0.
const ConvertCase kConvertCases[] = {
    {"grey8_copied_to_rgb", one_pixel(PixelLayout::Grey8, {77}), {77, 77, 77, 255}, {77, 77, 77}},
    {"grey_alpha8", one_pixel(PixelLayout::GreyAlpha8, {77, 12}), {77, 77, 77, 12}, {77, 77, 77}},
    // Alpha is dropped without blending: a transparent pixel keeps its stored colour.
    {"rgba8_transparent_keeps_colour", one_pixel(PixelLayout::Rgba8, {200, 30, 90, 0}), {200, 30, 90, 0}, {200, 30, 90}},
    {"rgb8", one_pixel(PixelLayout::Rgb8, {1, 2, 3}), {1, 2, 3, 255}, {1, 2, 3}},
    {"grey16_full_scale", one_pixel(PixelLayout::Grey16, {65535}), {255, 255, 255, 255}, {255, 255, 255}},
    {"rgb16_rounds_to_nearest", one_pixel(PixelLayout::Rgb16, {257, 32768, 128}), {1, 128, 0, 255}, {1, 128, 0}},
    {"rgba16_alpha_scaled", one_pixel(PixelLayout::Rgba16, {0, 65535, 514, 32896}), {0, 255, 2, 128}, {0, 255, 2}},
    {"grey_alpha16", one_pixel(PixelLayout::GreyAlpha16, {25700, 0}), {100, 100, 100, 0}, {100, 100, 100}},
    {"rgb32f_clamped", one_pixel(PixelLayout::Rgb32F, {-0.5, 0.5, 1.5}), {0, 128, 255, 255}, {0, 128, 255}},
    {"rgba32f_nan_is_zero", one_pixel(PixelLayout::Rgba32F, {kNaN, 1.0, 0.0, 0.25}), {0, 255, 0, 64}, {0, 255, 0}},
};

// The name generator labels each instance with the case name, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Codec, PixelConversion, testing::ValuesIn(kConvertCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

struct TransparencyCase {
    const char* name;
    DecodedImage image;
    bool transparent;
};

void PrintTo(const TransparencyCase& c, std::ostream* os) { *os << c.name; }

class Transparency : public testing::TestWithParam<TransparencyCase> {};

TEST_P(Transparency, LooksAtAlphaOnly) { EXPECT_EQ(has_transparency(GetParam().image), GetParam().transparent); }

// Every byte starts at 255 and only the very last byte changes, which is the alpha of the
// bottom-right pixel. The check must scan to the end of the buffer to see it.
DecodedImage opaque_rgba8_except_last(std::uint8_t last_alpha) {
    DecodedImage image;
    image.width = 5;
    image.height = 3;
    image.layout = PixelLayout::Rgba8;
    image.pixels.assign(5 * 3 * 4, 255);
    image.pixels.back() = last_alpha;
    return image;
}

// GreyAlpha16 65534 converts to 254.99→255 and counts as opaque, while 32768→128 does not. Rgba32F
// 0.999 gives 254.7→255, and 0.5 gives 128. Layouts without alpha are never transparent.
const TransparencyCase kTransparencyCases[] = {
    {"rgba8_opaque", opaque_rgba8_except_last(255), false},
    {"rgba8_last_pixel_254", opaque_rgba8_except_last(254), true},
    // 16-bit alpha is compared at full precision: 65534 is not opaque although it rounds to 255.
    {"rgba16_65534", one_pixel(PixelLayout::Rgba16, {0, 0, 0, 65534}), true},
    {"rgba16_opaque", one_pixel(PixelLayout::Rgba16, {0, 0, 0, 65535}), false},
    // Other layouts are tested on their 8-bit conversion.
    {"grey_alpha16_rounds_to_opaque", one_pixel(PixelLayout::GreyAlpha16, {0, 65534}), false},
    {"grey_alpha16_half", one_pixel(PixelLayout::GreyAlpha16, {0, 32768}), true},
    {"grey_alpha8_254", one_pixel(PixelLayout::GreyAlpha8, {0, 254}), true},
    {"rgba32f_almost_opaque", one_pixel(PixelLayout::Rgba32F, {0, 0, 0, 0.999}), false},
    {"rgba32f_half", one_pixel(PixelLayout::Rgba32F, {0, 0, 0, 0.5}), true},
    {"rgb8_never", one_pixel(PixelLayout::Rgb8, {0, 0, 0}), false},
    {"grey16_never", one_pixel(PixelLayout::Grey16, {0}), false},
};

INSTANTIATE_TEST_SUITE_P(Codec, Transparency, testing::ValuesIn(kTransparencyCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(CodecConvert, ImpossibleSizeGivesNothingInsteadOfWritingPastTheBuffer) {
    // (2^32 − 1)² pixels × 4 bytes wraps around 64 bits; the pixel buffer is tiny.
    DecodedImage image;
    // Both sides at the 32-bit maximum make the byte count overflow, yet only 16 bytes, four Rgba8
    // pixels, are stored.
    image.width = 0xFFFFFFFFu;
    image.height = 0xFFFFFFFFu;
    image.layout = PixelLayout::Rgba8;
    image.pixels.assign(16, 7);
    // An empty result is how both conversions report a size they cannot hold.
    EXPECT_TRUE(to_rgba8(image).empty());
    EXPECT_TRUE(to_rgb8(image).empty());
    EXPECT_TRUE(has_transparency(image));  // judged on the four pixels that exist (alpha 7)
}

TEST(CodecConvert, ShortBufferIsReadOnlyAsFarAsItGoes) {
    // Two of four pixels present: the rest come out zero, nothing is read past the end.
    DecodedImage image;
    image.width = 2;
    image.height = 2;
    image.layout = PixelLayout::Grey8;
    // Only the first two of the four Grey8 pixels have bytes; the last two have none.
    image.pixels = {10, 20};
    // Each grey sample is copied into three channels, and the two missing pixels become six zeros
    // each.
    EXPECT_EQ(to_rgb8(image), (std::vector<std::uint8_t>{10, 10, 10, 20, 20, 20, 0, 0, 0, 0, 0, 0}));
}

TEST(CodecOrientation, TurnsWidePixelsWhole) {
    // 3×2 Rgb16 with distinct pixels; a clockwise turn must move whole 6-byte pixels.
    DecodedImage image;
    image.width = 3;
    image.height = 2;
    image.layout = PixelLayout::Rgb16;
    // 3 × 2 pixels × 6 bytes is 36 bytes. Each byte holds its own index, so every pixel and every
    // byte inside it is distinct.
    image.pixels.resize(3 * 2 * 6);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i);
    // Orientation 6 is the EXIF value for a clockwise quarter turn, so width and height swap: 3×2
    // becomes 2×3.
    const DecodedImage turned = apply_orientation(image, 6);
    ASSERT_EQ(turned.width, 2u);
    ASSERT_EQ(turned.height, 3u);
    // Shown top row after a clockwise turn: the source's bottom-left pixel, then its top-left.
    auto pixel = [](const DecodedImage& im, std::size_t x, std::size_t y) {
        // The hard-coded 6 is the byte size of one Rgb16 pixel, and the index is row-major using
        // the image's own width.
        return std::vector<std::uint8_t>(im.pixels.begin() + static_cast<std::ptrdiff_t>((y * im.width + x) * 6),
                                         im.pixels.begin() + static_cast<std::ptrdiff_t>((y * im.width + x + 1) * 6));
    };
    // After a clockwise turn, the turned pixel (x, y) comes from the source (y, height − 1 − x).
    // So (0,0)←(0,1), (1,0)←(0,0) and (1,2)←(2,0).
    EXPECT_EQ(pixel(turned, 0, 0), pixel(image, 0, 1));
    EXPECT_EQ(pixel(turned, 1, 0), pixel(image, 0, 0));
    EXPECT_EQ(pixel(turned, 1, 2), pixel(image, 2, 0));
    // Orientation 0 must return the pixels unchanged.
    EXPECT_EQ(apply_orientation(image, 0).pixels, image.pixels);
}
