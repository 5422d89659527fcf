#include <gtest/gtest.h>

#include <avif/avif.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "codec/decoders.hpp"
#include "codec/encoders.hpp"
#include "fixtures.hpp"

using namespace engine;
using namespace engine::test;

namespace {

using P = CompressionPreset;

const char* preset_name(P preset) {
    switch (preset) {
    case P::Web: return "web";
    case P::Balanced: return "balanced";
    case P::Max: return "max";
    }
    return "?";
}

// A photo-like test image: the smooth gradient with a little deterministic texture, so
// that quality settings change the size.
DecodedImage textured(std::uint32_t w, std::uint32_t h, PixelLayout layout) {
    DecodedImage image = gradient(w, h, layout);
    if (bytes_per_sample(layout) != 1) return image;
    const std::size_t ch = channel_count(layout);
    const std::size_t colour = has_alpha_channel(layout) ? ch - 1 : ch;
    std::uint32_t state = 5;
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i)
        for (std::size_t c = 0; c < colour; ++c) {
            state = state * 1664525u + 1013904223u;
            const int v = image.pixels[i * ch + c] + static_cast<int>(state >> 29) - 4;
            image.pixels[i * ch + c] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
        }
    return image;
}

// The image without its alpha channel, as a JPEG encoder is expected to see it.
DecodedImage colour_only(const DecodedImage& image) {
    DecodedImage out;
    out.width = image.width;
    out.height = image.height;
    out.layout = PixelLayout::Rgb8;
    out.pixels = to_rgb8(image);
    return out;
}

// The quantisation tables of a JPEG file, in file order.
Bytes dqt_segments(const Bytes& jpeg) {
    Bytes tables;
    for (std::size_t i = 2; i + 4 <= jpeg.size();) {
        if (jpeg[i] != 0xFF) break;
        const std::uint8_t marker = jpeg[i + 1];
        const std::size_t length = (std::size_t{jpeg[i + 2]} << 8) | jpeg[i + 3];
        if (marker == 0xDB) tables.insert(tables.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(i + 4),
                                          jpeg.begin() + static_cast<std::ptrdiff_t>(i + 2 + length));
        if (marker == 0xDA) break;  // entropy-coded data follows
        i += 2 + length;
    }
    return tables;
}

// The first frame marker: 0xC0 baseline, 0xC1 extended, 0xC2 progressive.
int frame_marker(const Bytes& jpeg) {
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xC2) return jpeg[i + 1];
    return -1;
}

struct AvifInfo {
    bool alpha = false;
    std::uint32_t depth = 0;
};

AvifInfo avif_info(const Bytes& file) {
    std::unique_ptr<avifDecoder, decltype(&avifDecoderDestroy)> decoder(avifDecoderCreate(), avifDecoderDestroy);
    if (avifDecoderSetIOMemory(decoder.get(), file.data(), file.size()) != AVIF_RESULT_OK ||
        avifDecoderParse(decoder.get()) != AVIF_RESULT_OK)
        return {};
    return {decoder->alphaPresent == AVIF_TRUE, decoder->image->depth};
}

}  // namespace

struct QualityCase {
    std::uint8_t quality;
    P preset;
    float jpeg_webp;
    int jpeg;
    float avif;
    int speed;
};

class EffectiveQuality : public testing::TestWithParam<QualityCase> {};

TEST_P(EffectiveQuality, FollowsThePresetInSinglePrecision) {
    const auto& c = GetParam();
    // The truncated JPEG value is exact and is where precision shows: the double product
    // 90 × 0.9f is 80.99999785, which truncates to 80; the float product is 81.
    EXPECT_EQ(static_cast<int>(adjust_quality(c.quality, c.preset)), c.jpeg);
    EXPECT_FLOAT_EQ(adjust_quality(c.quality, c.preset), c.jpeg_webp);
    const AvifSettings avif = avif_settings(c.quality, c.preset);
    EXPECT_FLOAT_EQ(avif.quality, c.avif);
    EXPECT_EQ(avif.speed, c.speed);
}

const QualityCase kQualityCases[] = {
    {80, P::Web, 75.0f, 75, 72.0f, 6},
    {80, P::Balanced, 80.0f, 80, 80.0f, 4},
    {80, P::Max, 70.0f, 70, 68.0f, 2},
    {90, P::Web, 81.0f, 81, 81.0f, 6},  // 90 × 0.9f is exactly 81 in single precision
    {90, P::Balanced, 90.0f, 90, 90.0f, 4},
    {90, P::Max, 76.5f, 76, 76.5f, 2},
    {100, P::Web, 90.0f, 90, 90.0f, 6},
    {100, P::Balanced, 100.0f, 100, 100.0f, 4},
    {100, P::Max, 85.0f, 85, 85.0f, 2},
    {95, P::Max, 80.75f, 80, 80.75f, 2},
    {1, P::Web, 75.0f, 75, 60.0f, 6},
    {1, P::Balanced, 1.0f, 1, 1.0f, 4},
    {1, P::Max, 70.0f, 70, 55.0f, 2},
    {83, P::Web, 75.0f, 75, 74.7f, 6},    // the floor holds up to 83 under web
    {84, P::Web, 75.6f, 75, 75.6f, 6},
    {82, P::Max, 70.0f, 70, 69.7f, 2},    // and up to 82 under max
    {83, P::Max, 70.55f, 70, 70.55f, 2},
    {66, P::Web, 75.0f, 75, 60.0f, 6},    // AVIF floors: 60 under web (66 × 0.9 = 59.4)
    {64, P::Max, 70.0f, 70, 55.0f, 2},    // and 55 under max (64 × 0.85 = 54.4)
};

INSTANTIATE_TEST_SUITE_P(Codec, EffectiveQuality, testing::ValuesIn(kQualityCases), [](const auto& tc) {
    return std::to_string(tc.param.quality) + "_" + preset_name(tc.param.preset);
});

TEST(CodecEffectiveQuality, DocumentedExamplesAreExact) {
    EXPECT_EQ(adjust_quality(90, P::Web), 81.0f);
    EXPECT_EQ(adjust_quality(95, P::Max), 80.75f);
    EXPECT_EQ(adjust_quality(90, P::Max), 76.5f);
    EXPECT_EQ(avif_settings(95, P::Max).quality, 80.75f);
    EXPECT_EQ(avif_settings(100, P::Web).quality, 90.0f);
    EXPECT_EQ(avif_settings(100, P::Max).quality, 85.0f);
}

TEST(CodecAvifQuantizer, MapsTheWholeQualityRangeMonotonically) {
    EXPECT_EQ(avif_quantizer(100.0f), 0);
    EXPECT_EQ(avif_quantizer(1.0f), 62);
    EXPECT_EQ(avif_quantizer(50.0f), 32);  // 31.5 rounds up
    EXPECT_EQ(avif_quantizer(80.0f), 13);
    int previous = 64;
    for (int q = 1; q <= 100; ++q) {
        const int quantizer = avif_quantizer(static_cast<float>(q));
        EXPECT_LE(quantizer, previous) << q;
        EXPECT_GE(quantizer, 0);
        previous = quantizer;
    }
}

// Each encoder's output decodes to the input's size and stays close to its pixels.
struct RoundTripCase {
    const char* name;
    Result<Bytes> (*encode)(const DecodedImage&, std::uint8_t, CompressionPreset);
    Result<DecodedImage> (*decode)(std::span<const std::uint8_t>);
    PixelLayout input;
    P preset;
    PixelLayout decoded_layout;
    double min_psnr;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class EncoderRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(EncoderRoundTrip, DecodesCloseToTheInput) {
    const auto& c = GetParam();
    const DecodedImage input = textured(96, 64, c.input);
    auto encoded = c.encode(input, 80, c.preset);
    ASSERT_TRUE(encoded) << encoded.error().message;
    EXPECT_LT(encoded->size(), input.width * input.height * 3u);
    auto decoded = c.decode(*encoded);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->width, input.width);
    EXPECT_EQ(decoded->height, input.height);
    EXPECT_EQ(decoded->layout, c.decoded_layout);
    // Without alpha in the output (JPEG, or an opaque input) compare colour only.
    const DecodedImage reference = has_alpha_channel(c.decoded_layout) ? input : colour_only(input);
    EXPECT_GT(psnr(*decoded, reference), c.min_psnr);
}

const RoundTripCase kRoundTripCases[] = {
    {"jpeg_rgb_balanced", encode_jpeg, decode_jpeg, PixelLayout::Rgb8, P::Balanced, PixelLayout::Rgb8, 30},
    {"jpeg_rgb_web", encode_jpeg, decode_jpeg, PixelLayout::Rgb8, P::Web, PixelLayout::Rgb8, 30},
    {"jpeg_rgba_drops_alpha", encode_jpeg, decode_jpeg, PixelLayout::Rgba8, P::Max, PixelLayout::Rgb8, 30},
    {"jpeg_grey_as_rgb", encode_jpeg, decode_jpeg, PixelLayout::Grey8, P::Balanced, PixelLayout::Rgb8, 30},
    {"jpeg_rgb16", encode_jpeg, decode_jpeg, PixelLayout::Rgb16, P::Balanced, PixelLayout::Rgb8, 30},
    {"webp_rgb", encode_webp, decode_webp, PixelLayout::Rgb8, P::Balanced, PixelLayout::Rgb8, 30},
    {"webp_rgba_keeps_alpha", encode_webp, decode_webp, PixelLayout::Rgba8, P::Web, PixelLayout::Rgba8, 30},
    {"webp_rgba16_from_8bit", encode_webp, decode_webp, PixelLayout::Rgba16, P::Max, PixelLayout::Rgba8, 30},
    {"webp_float", encode_webp, decode_webp, PixelLayout::Rgb32F, P::Balanced, PixelLayout::Rgb8, 30},
    {"avif_rgb_web", encode_avif, decode_avif, PixelLayout::Rgb8, P::Web, PixelLayout::Rgb8, 30},
    {"avif_rgba_keeps_alpha", encode_avif, decode_avif, PixelLayout::Rgba8, P::Balanced, PixelLayout::Rgba8, 30},
    {"avif_grey_alpha16", encode_avif, decode_avif, PixelLayout::GreyAlpha16, P::Max, PixelLayout::Rgba8, 30},
};

INSTANTIATE_TEST_SUITE_P(Codec, EncoderRoundTrip, testing::ValuesIn(kRoundTripCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(CodecEncode, JpegDropsAlphaWithoutBlending) {
    // Fully transparent pixels keep their stored colour; nothing is blended onto black or white.
    const DecodedImage input = solid(32, 32, PixelLayout::Rgba8, {200, 30, 90, 0});
    auto encoded = encode_jpeg(input, 90, P::Balanced);
    ASSERT_TRUE(encoded) << encoded.error().message;
    auto decoded = decode_jpeg(*encoded);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->layout, PixelLayout::Rgb8);
    EXPECT_LE(max_abs_diff(*decoded, solid(32, 32, PixelLayout::Rgb8, {200, 30, 90, 255})), 6);
}

TEST(CodecEncode, JpegQualityIsTruncatedNotRounded) {
    // 95 under max is 80.75: the file must carry the tables of quality 80, not 81.
    const DecodedImage input = textured(64, 64, PixelLayout::Rgb8);
    auto max95 = encode_jpeg(input, 95, P::Max);
    auto q80 = encode_jpeg(input, 80, P::Balanced);
    auto q81 = encode_jpeg(input, 81, P::Balanced);
    ASSERT_TRUE(max95 && q80 && q81);
    EXPECT_EQ(dqt_segments(*max95), dqt_segments(*q80));
    EXPECT_NE(dqt_segments(*max95), dqt_segments(*q81));
    // 90 under web is exactly 81.
    auto web90 = encode_jpeg(input, 90, P::Web);
    ASSERT_TRUE(web90);
    EXPECT_EQ(dqt_segments(*web90), dqt_segments(*q81));
}

TEST(CodecEncode, JpegIsProgressiveUnderEveryPreset) {
    // The library's default profile already picks a progressive script; web and max set one again.
    const DecodedImage input = textured(64, 48, PixelLayout::Rgb8);
    for (P preset : {P::Web, P::Balanced, P::Max}) {
        auto encoded = encode_jpeg(input, 80, preset);
        ASSERT_TRUE(encoded) << encoded.error().message;
        EXPECT_EQ(frame_marker(*encoded), 0xC2) << preset_name(preset);
    }
}

TEST(CodecEncode, HigherQualityGivesLargerFiles) {
    const DecodedImage input = textured(96, 64, PixelLayout::Rgb8);
    using Encode = Result<Bytes> (*)(const DecodedImage&, std::uint8_t, CompressionPreset);
    using Decode = Result<DecodedImage> (*)(std::span<const std::uint8_t>);
    const std::pair<Encode, Decode> codecs[] = {{encode_jpeg, decode_jpeg}, {encode_webp, decode_webp}, {encode_avif, decode_avif}};
    for (const auto& [encode, decode] : codecs) {
        auto low = encode(input, 20, P::Balanced);
        auto high = encode(input, 95, P::Balanced);
        ASSERT_TRUE(low && high);
        EXPECT_LT(low->size(), high->size());
        auto low_pixels = decode(*low);
        auto high_pixels = decode(*high);
        ASSERT_TRUE(low_pixels && high_pixels);
        EXPECT_GT(psnr(*high_pixels, input), psnr(*low_pixels, input) + 3.0);
    }
}

TEST(CodecEncode, AvifStoresAlphaOnlyWhenSomePixelIsTransparent) {
    // An RGBA image whose alpha is all 255 is opaque: no alpha plane in the file.
    const DecodedImage opaque = solid(24, 16, PixelLayout::Rgba8, {10, 120, 200, 255});
    auto plain = encode_avif(opaque, 80, P::Web);
    ASSERT_TRUE(plain) << plain.error().message;
    EXPECT_FALSE(avif_info(*plain).alpha);
    EXPECT_EQ(avif_info(*plain).depth, 8u);

    DecodedImage one_transparent = opaque;
    one_transparent.pixels[3] = 254;
    auto with_alpha = encode_avif(one_transparent, 80, P::Web);
    ASSERT_TRUE(with_alpha) << with_alpha.error().message;
    EXPECT_TRUE(avif_info(*with_alpha).alpha);
}

struct ColourDescription {
    int primaries = -1, transfer = -1, matrix = -1, full_range = -1;
    bool operator==(const ColourDescription&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ColourDescription& d) {
    return out << d.primaries << "/" << d.transfer << "/" << d.matrix << " full " << d.full_range;
}

/// The nclx colour box of the file as stored (the first one: the colour item's).
ColourDescription colr_box(const Bytes& file) {
    static constexpr char kTag[] = "colrnclx";
    const auto at = std::search(file.begin(), file.end(), kTag, kTag + 8);
    if (at == file.end() || file.end() - at < 15) return {};
    const auto u16 = [&](std::ptrdiff_t i) { return (at[i] << 8) | at[i + 1]; };
    return {u16(8), u16(10), u16(12), at[14] >> 7};
}

ColourDescription decoded_description(const Bytes& file) {
    std::unique_ptr<avifDecoder, decltype(&avifDecoderDestroy)> decoder(avifDecoderCreate(), avifDecoderDestroy);
    if (avifDecoderSetIOMemory(decoder.get(), file.data(), file.size()) != AVIF_RESULT_OK ||
        avifDecoderParse(decoder.get()) != AVIF_RESULT_OK)
        return {};
    const avifImage* image = decoder->image;
    return {image->colorPrimaries, image->transferCharacteristics, image->matrixCoefficients,
            image->yuvRange == AVIF_RANGE_FULL ? 1 : 0};
}

// sRGB primaries (1) and transfer (13), the BT.601 matrix (6) the conversion uses, full
// range: stated in the file for opaque images and for images with an alpha plane.
TEST(CodecEncode, AvifStatesTheColourItWrites) {
    const ColourDescription srgb_bt601_full{1, 13, 6, 1};
    for (const DecodedImage& image : {solid(20, 12, PixelLayout::Rgb8, {200, 30, 90, 255}),
                                      engine::test::gradient(20, 12, PixelLayout::Rgba8)}) {
        auto encoded = encode_avif(image, 80, P::Web);
        ASSERT_TRUE(encoded) << encoded.error().message;
        EXPECT_EQ(colr_box(*encoded), srgb_bt601_full);
        EXPECT_EQ(decoded_description(*encoded), srgb_bt601_full);
    }
}

// Opaque images go to the WebP encoder as RGB, converted a strip of rows at a time unless
// they are 8-bit RGB; the file must be the one the whole RGBA copy of the same pixels
// gives. Heights within one strip, of whole strips, and of strips and an odd row or two.
TEST(CodecEncode, WebpFromOpaqueLayoutsIsTheFileOfTheirRgbaCopy) {
    for (PixelLayout layout : {PixelLayout::Rgb8, PixelLayout::Grey8, PixelLayout::Rgb16, PixelLayout::Grey16,
                               PixelLayout::Rgb32F}) {
        for (std::uint32_t height : {1u, 21u, 128u, 129u, 130u}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(layout) << " height " << height);
            const DecodedImage image = engine::test::gradient(37, height, layout);
            const DecodedImage as_rgba{image.width, image.height, PixelLayout::Rgba8, to_rgba8(image)};
            for (P preset : {P::Web, P::Max}) {
                auto direct = encode_webp(image, 80, preset);
                auto through_rgba = encode_webp(as_rgba, 80, preset);
                ASSERT_TRUE(direct && through_rgba);
                EXPECT_EQ(*direct, *through_rgba);
            }
        }
    }
}

TEST(CodecEncode, AlphaIsStoredUnpremultiplied) {
    // A half-transparent pixel keeps its full colour; premultiplying would halve it.
    const DecodedImage input = solid(32, 32, PixelLayout::Rgba8, {200, 40, 120, 128});
    using Encode = Result<Bytes> (*)(const DecodedImage&, std::uint8_t, CompressionPreset);
    using Decode = Result<DecodedImage> (*)(std::span<const std::uint8_t>);
    const std::pair<Encode, Decode> codecs[] = {{encode_webp, decode_webp}, {encode_avif, decode_avif}};
    for (const auto& [encode, decode] : codecs) {
        auto encoded = encode(input, 90, P::Balanced);
        ASSERT_TRUE(encoded) << encoded.error().message;
        auto decoded = decode(*encoded);
        ASSERT_TRUE(decoded) << decoded.error().message;
        ASSERT_EQ(decoded->layout, PixelLayout::Rgba8);
        EXPECT_LE(max_abs_diff(*decoded, input), 6);
    }
}

struct BadInputCase {
    const char* name;
    Result<Bytes> (*encode)(const DecodedImage&, std::uint8_t, CompressionPreset);
    DecodedImage image;
    const char* message_start;
};

void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

class EncoderRefusal : public testing::TestWithParam<BadInputCase> {};

TEST_P(EncoderRefusal, IsAFailureOfTheFile) {
    const auto& c = GetParam();
    auto encoded = c.encode(c.image, 80, P::Balanced);
    ASSERT_FALSE(encoded);
    EXPECT_EQ(encoded.error().message.rfind(c.message_start, 0), 0u) << encoded.error().message;
}

DecodedImage short_buffer() {
    DecodedImage image = solid(8, 8, PixelLayout::Rgb8, {1, 2, 3, 255});
    image.pixels.resize(10);
    return image;
}

const BadInputCase kBadInputCases[] = {
    {"jpeg_empty", encode_jpeg, DecodedImage{}, "JPEG encoding failed: "},
    {"jpeg_short_buffer", encode_jpeg, short_buffer(), "JPEG encoding failed: "},
    // Past the format's largest width: mozjpeg raises a fatal error, which must come back as a value.
    {"jpeg_too_wide", encode_jpeg, solid(70000, 1, PixelLayout::Grey8, {0, 0, 0, 255}),
     "JPEG encoding failed: Maximum supported image dimension is 65500 pixels"},
    {"webp_empty", encode_webp, DecodedImage{}, "WebP encoding failed"},
    {"webp_too_wide", encode_webp, solid(17000, 1, PixelLayout::Grey8, {0, 0, 0, 255}), "WebP encoding failed with error code"},
    {"avif_empty", encode_avif, DecodedImage{}, "AVIF encoding failed: "},
    {"avif_short_buffer", encode_avif, short_buffer(), "AVIF encoding failed: "},
};

INSTANTIATE_TEST_SUITE_P(Codec, EncoderRefusal, testing::ValuesIn(kBadInputCases),
                         [](const auto& tc) { return std::string(tc.param.name); });
