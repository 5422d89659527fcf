// A PNG made into a JPEG a strip of rows at a time must give the bytes, the transparency
// answer and the errors of the whole decode it stands in for.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <libdeflate.h>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "codec/decoders.hpp"
#include "codec/encoders.hpp"
#include "fixtures.hpp"

using namespace engine;
using namespace engine::test;

namespace {

using P = CompressionPreset;

struct StreamCase {
    const char* name;
    std::function<Bytes()> png;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

// Heights around the 16-row strips: one short strip, an exact multiple, a ragged end.
const StreamCase kStreamCases[] = {
    {"rgb8_37_rows", [] { return png_bytes(gradient(29, 37, PixelLayout::Rgb8)); }},
    {"rgb8_one_row", [] { return png_bytes(gradient(40, 1, PixelLayout::Rgb8)); }},
    {"rgb8_32_rows", [] { return png_bytes(gradient(17, 32, PixelLayout::Rgb8)); }},
    {"rgba8_transparent", [] { return png_bytes(gradient(23, 19, PixelLayout::Rgba8)); }},
    {"rgba8_opaque", [] { return png_bytes(solid(23, 35, PixelLayout::Rgba8, {10, 200, 30, 255})); }},
    // Opaque everywhere but one pixel of the last, short strip.
    {"rgba8_last_pixel_transparent",
     [] {
         DecodedImage image = solid(21, 33, PixelLayout::Rgba8, {90, 60, 30, 255});
         image.pixels.back() = 254;
         return png_bytes(image);
     }},
    {"grey8", [] { return png_bytes(gradient(31, 18, PixelLayout::Grey8)); }},
    {"grey4", [] { return png_bytes(gradient(31, 18, PixelLayout::Grey8), {.bit_depth = 4}); }},
    {"grey_alpha8", [] { return png_bytes(gradient(26, 20, PixelLayout::GreyAlpha8)); }},
    {"grey_key_trns", [] { return png_bytes(gradient(26, 20, PixelLayout::Grey8), {.trns_key = true}); }},
    {"palette", [] { return png_bytes(solid(30, 17, PixelLayout::Rgb8, {1, 2, 3, 255}), {.palette = true}); }},
    {"palette_trns",
     [] { return png_bytes(solid(30, 17, PixelLayout::Rgba8, {9, 8, 7, 100}), {.palette = true}); }},
};

class PngJpegStream : public testing::TestWithParam<StreamCase> {};

TEST_P(PngJpegStream, GivesTheBytesAndTheTransparencyOfTheWholeDecode) {
    const Bytes png = GetParam().png();
    const auto whole = decode_png(png);
    ASSERT_TRUE(whole) << whole.error().message;
    for (const P preset : {P::Web, P::Balanced}) {
        auto stream = png_row_stream(png, kJpegMaxDimension);
        ASSERT_TRUE(stream) << stream.error().message;
        ASSERT_TRUE(stream->has_value());
        bool transparent = !has_transparency(*whole);
        const auto streamed = encode_jpeg(**stream, 80, preset, transparent);
        ASSERT_TRUE(streamed) << streamed.error().message;
        const auto expected = encode_jpeg(*whole, 80, preset);
        ASSERT_TRUE(expected);
        EXPECT_EQ(*streamed, *expected);
        EXPECT_EQ(transparent, has_transparency(*whole));
    }
}

INSTANTIATE_TEST_SUITE_P(Codec, PngJpegStream, testing::ValuesIn(kStreamCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// These are decoded whole: rows pass by pass, samples the strip does not carry, an
// orientation that turns the image, or a side the encoder refuses.
TEST(PngJpegStream, LeavesWholeImageCasesToTheWholeDecode) {
    const struct {
        const char* name;
        Bytes png;
        std::uint32_t max_dimension;
    } cases[] = {
        {"interlaced", png_bytes(gradient(20, 20, PixelLayout::Rgb8), {.interlaced = true}), kJpegMaxDimension},
        {"rgb16", png_bytes(gradient(20, 20, PixelLayout::Rgb16)), kJpegMaxDimension},
        {"exif_upright", png_bytes(gradient(20, 20, PixelLayout::Rgb8), {.exif_orientation = 1}), kJpegMaxDimension},
        {"exif_turned", png_bytes(gradient(20, 12, PixelLayout::Rgb8), {.exif_orientation = 6}), kJpegMaxDimension},
        {"wider_than_allowed", png_bytes(gradient(20, 12, PixelLayout::Rgb8)), 19},
        {"taller_than_allowed", png_bytes(gradient(12, 20, PixelLayout::Rgb8)), 19},
    };
    for (const auto& c : cases) {
        const auto stream = png_row_stream(c.png, c.max_dimension);
        ASSERT_TRUE(stream) << c.name << ": " << stream.error().message;
        EXPECT_FALSE(stream->has_value()) << c.name;
    }
    const auto edge = png_row_stream(png_bytes(gradient(19, 19, PixelLayout::Rgb8)), 19);
    ASSERT_TRUE(edge);
    EXPECT_TRUE(edge->has_value());
}

// A damaged file has the whole decode's outcome: its error text, whether the damage is
// found before the first row (header, checksums) or between rows (the pixel data), and
// its bytes where the decode gets its pixels before the damage (a cut-off end).
TEST(PngJpegStream, DamagedFileHasTheWholeDecodesOutcome) {
    const Bytes good = png_bytes(gradient(64, 48, PixelLayout::Rgb8));
    std::vector<Bytes> damaged;
    for (std::size_t keep : {std::size_t{20}, std::size_t{40}, good.size() / 2, good.size() - 30, good.size() - 13})
        damaged.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(keep));
    Bytes bad_crc = good;
    bad_crc[bad_crc.size() - 20] ^= 0x40;  // inside the last IDAT: its checksum no longer holds
    damaged.push_back(bad_crc);
    // Pixel data damaged under a checksum that still holds: found by inflating.
    Bytes bad_data = good;
    const auto idat = std::search(bad_data.begin(), bad_data.end(), std::begin("IDAT"), std::end("IDAT") - 1);
    ASSERT_NE(idat, bad_data.end());
    const auto length = static_cast<std::size_t>(idat[-4]) << 24 | static_cast<std::size_t>(idat[-3]) << 16 |
                        static_cast<std::size_t>(idat[-2]) << 8 | static_cast<std::size_t>(idat[-1]);
    idat[4 + static_cast<std::ptrdiff_t>(length / 2)] ^= 0x5a;
    const std::uint32_t crc = libdeflate_crc32(0, &*idat, 4 + length);
    for (int k = 0; k < 4; ++k) idat[4 + static_cast<std::ptrdiff_t>(length) + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
    damaged.push_back(bad_data);
    std::size_t failed_between_rows = 0;
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        const auto whole = decode_png(damaged[i]);
        const auto expected = whole ? encode_jpeg(*whole, 80, P::Balanced) : Result<Bytes>(std::unexpected(whole.error()));
        auto stream = png_row_stream(damaged[i], kJpegMaxDimension);
        Result<Bytes> streamed = std::unexpected(Error{});
        if (!stream) {
            streamed = std::unexpected(stream.error());
        } else {
            ASSERT_TRUE(stream->has_value()) << "case " << i;
            bool transparent = false;
            streamed = encode_jpeg(**stream, 80, P::Balanced, transparent);
            if (!streamed) ++failed_between_rows;
        }
        ASSERT_EQ(streamed.has_value(), expected.has_value()) << "case " << i;
        if (expected) {
            EXPECT_EQ(*streamed, *expected) << "case " << i;
        } else {
            EXPECT_EQ(streamed.error().message, expected.error().message) << "case " << i;
        }
    }
    EXPECT_GT(failed_between_rows, 0u);
}

}  // namespace
