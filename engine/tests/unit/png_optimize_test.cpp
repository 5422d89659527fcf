/*
 * Checks the PNG optimiser end to end and its single reductions on synthetic images. Pixel
 * patterns come from content_colour and are encoded by the test helpers. Each output is decoded
 * twice: reference_decode gives the expected pixels and the engine's own read_png must agree with
 * it. The optimiser suites cover pixel round trips, the reduced colour type and depth, metadata
 * chunks, animated files, idempotence, interlacing and damaged input. A table of cases drives each
 * reduction alone. Further tests check how evaluate_trials breaks ties and that the output bytes
 * do not depend on the thread count.
 */
#include <gtest/gtest.h>

#include <tbb/global_control.h>

#include "fixtures.hpp"
#include "png/evaluate.hpp"
#include "png/optimize.hpp"
#include "png/read/read_png.hpp"
#include "png/reductions/reductions.hpp"
#include "png_helpers.hpp"

namespace engine::png {
namespace {

using namespace test;

// Each value picks a pixel pattern in content_colour, chosen so that a given reduction applies or
// is blocked.
enum class Content { Busy, FewColours, Grey, BinaryAlpha, Opaque, OpaqueEven, WideButEven, Solid, BlackWhite, HiddenNoise };

// png_options_of turns these fields into the encoder options for the input file. A bit_depth of 0
// is the default, and cases that leave the trailing fields alone get a non-interlaced 23×19 image.
struct RoundTripCase {
    const char* name;
    PixelLayout layout;
    Content content;
    int bit_depth = 0;
    bool palette = false;
    bool trns_key = false;
    bool interlaced = false;
    std::uint32_t width = 23, height = 19;
};

// Gives the 16-bit RGBA colour of pixel (x, y). v mixes both coordinates and wraps to 16 bits
// through the cast, so Busy varies in every channel, alpha included.
Rgba16 content_colour(Content content, std::uint32_t x, std::uint32_t y) {
    const auto v = static_cast<std::uint16_t>(x * 4099 + y * 3331 + (x ^ y) * 97);
    switch (content) {
        case Content::Busy:
            return {v, static_cast<std::uint16_t>(v * 3 + y), static_cast<std::uint16_t>(v ^ 0x5a5a),
                    static_cast<std::uint16_t>(0xffff - x * 1031)};
        case Content::FewColours: {
            // k is in 0..4, so there are at most five colours, and the k == 4 colour is fully
            // transparent. Example: x=3, y=0 gives k=1 and rgba8(50, 170, 11, 235).
            const unsigned k = (x / 3 + y / 2) % 5;
            return rgba8(k * 50, 200 - k * 30, k * 11, k == 4 ? 0 : 255 - k * 20);
        }
        case Content::Grey: {
            // R, G and B are equal, so only the grey reduction can apply; alpha falls with y,
            // which keeps the image translucent.
            const auto g = static_cast<std::uint16_t>(x * 2731 + y * 977);
            return {g, g, g, static_cast<std::uint16_t>(0xffff - y * 2000)};
        }
        case Content::BinaryAlpha:
            // Transparent pixels carry colours of their own that the optimiser may drop.
            return {v, static_cast<std::uint16_t>(v + 77), static_cast<std::uint16_t>(y * 1000),
                    static_cast<std::uint16_t>((x + y) % 3 == 0 ? 0 : 0xffff)};
        // Alpha is always 0xffff, so the alpha channel can be dropped.
        case Content::Opaque: return {v, static_cast<std::uint16_t>(v * 7), static_cast<std::uint16_t>(x * 999), 0xffff};
        case Content::WideButEven: {
            // Every sample is a byte times 257, so its high and low bytes match and 16 to 8 bits
            // loses nothing. Example: x=1, y=0 gives 13*257 = 0x0d0d.
            const auto e = static_cast<std::uint16_t>(((x * 13 + y * 7) & 0xff) * 257);
            return {e, static_cast<std::uint16_t>(0xffff - e), e, 0xffff};
        }
        case Content::OpaqueEven: {
            auto c = content_colour(Content::Opaque, x, y);
            // Keeps only each sample's high byte and repeats it as the low byte: 0x1234 becomes
            // 0x12*257 = 0x1212.
            for (auto& s : c) s = static_cast<std::uint16_t>((s >> 8) * 257);
            return c;
        }
        // A single opaque colour, used for the 1-bit palette case.
        case Content::Solid: return rgba8(12, 34, 56, 255);
        case Content::HiddenNoise: {
            // Smooth where opaque, noise under the transparent pixels.
            if ((x / 4 + y / 4) % 3 != 0) return rgba8(x * 3, y * 3, 90);
            const std::uint32_t h = (x * 2654435761u) ^ (y * 40503u + 0x9e37u);
            return rgba8(h & 0xff, (h >> 8) & 0xff, (h >> 16) & 0xff, 0);
        }
        // Pure black and white only, which the form test expects to end as 1-bit grey.
        case Content::BlackWhite: return (x * x + y) % 3 ? rgba8(255, 255, 255) : rgba8(0, 0, 0);
    }
    // Reached for no listed enumerator; gives a zeroed colour.
    return {};
}

class OptimiseRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Every output decodes (by libspng and by our reader) to the input's pixels; with alpha
// optimisation only the colour of fully transparent pixels may differ.
TEST_P(OptimiseRoundTrip, KeepsEveryPixel) {
    const RoundTripCase& c = GetParam();
    const DecodedImage image = make_decoded(c.width, c.height, c.layout,
                                            [&](std::uint32_t x, std::uint32_t y) { return content_colour(c.content, x, y); });
    const engine::test::PngOptions options = png_options_of(c);
    // Encodes the synthetic image with the case's depth, palette, key and interlace settings to
    // build the optimiser's input.
    const Bytes input = engine::test::png_bytes(image, options);
    const Reference before = reference_decode(input);
    ASSERT_TRUE(before.ok);

    // Each case runs with alpha optimisation off and on. Off requires identical pixels; on only
    // requires the same look, since fully transparent pixels may change colour.
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "alpha optimisation on" : "alpha optimisation off");
        OptimizeOptions opts;
        opts.optimise_alpha = alpha;
        auto output = optimize_png(input, opts);
        ASSERT_TRUE(output) << output.error().message;
        // The optimiser must never return a file larger than its input.
        EXPECT_LE(output->size(), input.size());
        const Reference after = reference_decode(*output);
        ASSERT_TRUE(after.ok) << "libspng refused the output";
        if (alpha) {
            EXPECT_TRUE(same_look(before.pixels, after.pixels));
        } else {
            EXPECT_EQ(before.pixels, after.pixels);
        }
        // A rewritten file must be non-interlaced; only when the input comes back unchanged may it
        // keep interlacing.
        if (*output != input) {
            EXPECT_EQ(after.interlace, 0);
        }

        auto ours = read_png(*output);
        ASSERT_TRUE(ours) << ours.error().message;
        // The engine's own reader must decode the output to the same pixels as the reference
        // decoder.
        EXPECT_EQ(pixels_of(*ours), after.pixels);

        // The finalists made again from the file are the candidates that were ranked.
        opts.hold_candidates = true;
        // Holding every candidate must not change the result: the bytes must equal the run without
        // it.
        auto held = optimize_png(input, opts);
        ASSERT_TRUE(held) << held.error().message;
        EXPECT_EQ(*held, *output) << "with every candidate held";
    }
}

// Field order is name, layout, content, bit_depth, palette, trns_key, interlaced, width, height.
// For example, grey4_key is Busy grey stored at 4 bits with a colour key, and one_pixel is a 1×1
// interlaced 16-bit RGBA file.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OptimiseRoundTrip,
    ::testing::Values(
        RoundTripCase{"grey8_busy", PixelLayout::Grey8, Content::Busy},
        RoundTripCase{"grey8_interlaced", PixelLayout::Grey8, Content::Busy, 0, false, false, true},
        RoundTripCase{"grey1", PixelLayout::Grey8, Content::Busy, 1},
        RoundTripCase{"grey2_interlaced", PixelLayout::Grey8, Content::Busy, 2, false, false, true},
        RoundTripCase{"grey4_key", PixelLayout::Grey8, Content::Busy, 4, false, true},
        RoundTripCase{"grey8_key", PixelLayout::Grey8, Content::Busy, 0, false, true},
        RoundTripCase{"grey16_busy", PixelLayout::Grey16, Content::Busy},
        RoundTripCase{"grey16_key_interlaced", PixelLayout::Grey16, Content::Busy, 0, false, true, true},
        RoundTripCase{"grey_alpha8_translucent", PixelLayout::GreyAlpha8, Content::Grey},
        RoundTripCase{"grey_alpha16_binary", PixelLayout::GreyAlpha16, Content::BinaryAlpha},
        RoundTripCase{"rgb8_busy", PixelLayout::Rgb8, Content::Busy},
        RoundTripCase{"rgb8_few_interlaced", PixelLayout::Rgb8, Content::FewColours, 0, false, false, true},
        RoundTripCase{"rgb8_key", PixelLayout::Rgb8, Content::Busy, 0, false, true},
        RoundTripCase{"rgb8_grey", PixelLayout::Rgb8, Content::Grey},
        RoundTripCase{"rgb16_busy_interlaced", PixelLayout::Rgb16, Content::Busy, 0, false, false, true},
        RoundTripCase{"rgb16_even", PixelLayout::Rgb16, Content::WideButEven},
        RoundTripCase{"rgb16_key", PixelLayout::Rgb16, Content::WideButEven, 0, false, true},
        RoundTripCase{"rgba8_busy", PixelLayout::Rgba8, Content::Busy},
        RoundTripCase{"rgba8_few", PixelLayout::Rgba8, Content::FewColours},
        RoundTripCase{"rgba8_grey", PixelLayout::Rgba8, Content::Grey},
        RoundTripCase{"rgba8_binary_alpha_interlaced", PixelLayout::Rgba8, Content::BinaryAlpha, 0, false, false, true},
        RoundTripCase{"rgba8_opaque", PixelLayout::Rgba8, Content::Opaque},
        RoundTripCase{"rgba16_busy", PixelLayout::Rgba16, Content::Busy},
        RoundTripCase{"rgba16_even_interlaced", PixelLayout::Rgba16, Content::WideButEven, 0, false, false, true},
        RoundTripCase{"rgba16_binary", PixelLayout::Rgba16, Content::BinaryAlpha},
        RoundTripCase{"palette1", PixelLayout::Rgba8, Content::Solid, 1, true},
        RoundTripCase{"palette4_interlaced", PixelLayout::Rgba8, Content::FewColours, 4, true, false, true},
        RoundTripCase{"palette8", PixelLayout::Rgba8, Content::FewColours, 8, true},
        RoundTripCase{"one_pixel", PixelLayout::Rgba16, Content::Busy, 0, false, false, true, 1, 1},
        RoundTripCase{"one_row", PixelLayout::Rgb8, Content::Busy, 0, false, false, false, 40, 1},
        RoundTripCase{"one_column", PixelLayout::GreyAlpha8, Content::BinaryAlpha, 0, false, false, true, 1, 40}),
    [](const auto& param) { return std::string(param.param.name); });

// Expected shape of the optimiser's output: colour type, bit depth and whether a colour key
// survives.
struct FormCase {
    const char* name;
    PixelLayout layout;
    Content content;
    ColourType type;
    unsigned depth;
    bool colour_key;
};

class OptimiseForm : public ::testing::TestWithParam<FormCase> {};

// The reductions reach the optimiser's output, not only its candidates.
TEST_P(OptimiseForm, WritesTheReducedForm) {
    const FormCase& c = GetParam();
    // 64×64 images, larger than the round-trip cases, with the file encoded using png_bytes'
    // default options.
    const DecodedImage image = make_decoded(64, 64, c.layout,
                                            [&](std::uint32_t x, std::uint32_t y) { return content_colour(c.content, x, y); });
    auto output = optimize_png(engine::test::png_bytes(image), optimize_options());
    ASSERT_TRUE(output) << output.error().message;
    auto read = read_png(*output);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->colour_type, c.type);
    EXPECT_EQ(read->bit_depth, c.depth);
    EXPECT_EQ(read->colour_key.has_value(), c.colour_key);
}

// few_colours_to_palette expects depth 4: five colours need more than 2 bits, and PNG palette
// depths are 1, 2, 4 or 8. binary_alpha_to_key relies on HiddenNoise's transparent cells
// collapsing to one key colour.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OptimiseForm,
    ::testing::Values(FormCase{"opaque_rgba_to_rgb", PixelLayout::Rgba8, Content::Opaque, ColourType::Rgb, 8, false},
                      FormCase{"even_16_bits_to_8", PixelLayout::Rgba16, Content::OpaqueEven, ColourType::Rgb, 8, false},
                      FormCase{"busy_16_bits_stay", PixelLayout::Rgb16, Content::Opaque, ColourType::Rgb, 16, false},
                      FormCase{"binary_alpha_to_key", PixelLayout::Rgba16, Content::HiddenNoise, ColourType::Rgb, 8, true},
                      FormCase{"grey_rgb_to_grey", PixelLayout::Rgb8, Content::Grey, ColourType::Grey, 8, false},
                      FormCase{"grey_rgba_to_grey_alpha", PixelLayout::Rgba8, Content::Grey, ColourType::GreyAlpha, 8,
                               false},
                      FormCase{"black_and_white_to_1_bit", PixelLayout::Rgb8, Content::BlackWhite, ColourType::Grey, 1,
                               false},
                      FormCase{"few_colours_to_palette", PixelLayout::Rgba8, Content::FewColours, ColourType::Palette,
                               4, false}),
    [](const auto& param) { return std::string(param.param.name); });

// Fixtures for single reductions: samples listed pixel by pixel.
PngImage image_of(ColourType type, unsigned depth, std::uint32_t w, std::uint32_t h,
                  const std::vector<std::vector<unsigned>>& samples) {
    // Samples are indexed y * w + x, each holding channels() values. The buffer is zeroed to
    // row_bytes() * h before write_sample packs each value at the given depth, so samples must
    // cover all w * h pixels.
    PngImage image;
    image.width = w;
    image.height = h;
    image.colour_type = type;
    image.bit_depth = static_cast<std::uint8_t>(depth);
    image.data.assign(image.row_bytes() * h, 0);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            for (std::size_t c = 0; c < image.channels(); ++c)
                write_sample(image.row(y), x, image.channels(), c, depth, samples[y * w + x][c]);
    return image;
}

// Takes the image by value and returns a copy with the palette replaced.
PngImage with_palette(PngImage image, std::vector<Rgba> palette) {
    image.palette = std::move(palette);
    return image;
}

// Takes the image by value and returns a copy carrying the colour key.
PngImage with_key(PngImage image, std::array<std::uint16_t, 3> key) {
    image.colour_key = key;
    return image;
}

using Reduction = std::optional<PngImage> (*)(const PngImage&);

// Wraps reduce_palette with a fixed order so that it fits the Reduction function-pointer type.
std::optional<PngImage> palette_first_use(const PngImage& image) { return reduce_palette(image, PaletteOrder::FirstUse); }
std::optional<PngImage> palette_luminance(const PngImage& image) { return reduce_palette(image, PaletteOrder::Luminance); }

// type, depth and palette_entries are checked only when applies is true, and palette_entries only
// for palette output. transparent_colours_may_change swaps pixel equality for same_look.
struct ReductionCase {
    const char* name;
    Reduction reduce;
    PngImage image;
    bool applies;
    ColourType type = ColourType::Rgba;  // expected, when it applies
    unsigned depth = 8;
    std::size_t palette_entries = 0;
    bool transparent_colours_may_change = false;
};

// Worked cases. 16 to 8 applies when every sample's two bytes match, so 0x0101 passes and 0x0102
// blocks it. Grey 85/170/255 are multiples of 85 and fit 2 bits, while 17/34/255 are multiples of
// 17 and fit 4 bits. Binary alpha becomes a key only if every transparent pixel shares one colour
// that no opaque pixel uses.
std::vector<ReductionCase> reduction_cases() {
    using CT = ColourType;
    // In palette_drops_unused_and_duplicates, indices 3, 5 and 1 name the colours 7 and 9, with
    // entries 1 and 5 both being 9. That leaves two entries and so 1 bit. keyed_grey_to_palette
    // turns three grey values, one of them the key, into three entries.
    return {
        {"16_to_8_when_bytes_repeat", reduce_16_to_8,
         image_of(CT::Rgb, 16, 2, 1, {{0x1212, 0xffff, 0}, {0xabab, 0x0101, 0x7f7f}}), true, CT::Rgb, 8},
        {"16_to_8_not_when_one_sample_needs_16_bits", reduce_16_to_8,
         image_of(CT::Rgb, 16, 2, 1, {{0x1212, 0xffff, 0}, {0xabab, 0x0102, 0x7f7f}}), false},
        {"16_to_8_not_when_the_key_needs_16_bits", reduce_16_to_8,
         with_key(image_of(CT::Grey, 16, 2, 1, {{0x1212}, {0x3434}}), {0x1213, 0x1213, 0x1213}), false},
        {"opaque_alpha_dropped", reduce_alpha_channel,
         image_of(CT::Rgba, 8, 2, 1, {{1, 2, 3, 255}, {4, 5, 6, 255}}), true, CT::Rgb, 8},
        {"opaque_grey_alpha_16_dropped", reduce_alpha_channel,
         image_of(CT::GreyAlpha, 16, 2, 1, {{1000, 65535}, {2000, 65535}}), true, CT::Grey, 16},
        {"binary_alpha_becomes_colour_key", reduce_alpha_channel,
         image_of(CT::Rgba, 8, 3, 1, {{0, 0, 0, 0}, {4, 5, 6, 255}, {0, 0, 0, 0}}), true, CT::Rgb, 8},
        {"translucent_pixel_keeps_alpha", reduce_alpha_channel,
         image_of(CT::Rgba, 8, 2, 1, {{1, 2, 3, 254}, {4, 5, 6, 255}}), false},
        {"key_colour_also_opaque_keeps_alpha", reduce_alpha_channel,
         image_of(CT::Rgba, 8, 2, 1, {{4, 5, 6, 0}, {4, 5, 6, 255}}), false},
        {"two_transparent_colours_keep_alpha", reduce_alpha_channel,
         image_of(CT::Rgba, 8, 3, 1, {{1, 1, 1, 0}, {4, 5, 6, 255}, {2, 2, 2, 0}}), false},
        {"grey_rgb_to_grey", reduce_to_grey, image_of(CT::Rgb, 8, 2, 1, {{7, 7, 7}, {200, 200, 200}}), true, CT::Grey, 8},
        {"grey_rgba16_to_grey_alpha", reduce_to_grey,
         image_of(CT::Rgba, 16, 2, 1, {{700, 700, 700, 3}, {9, 9, 9, 65535}}), true, CT::GreyAlpha, 16},
        {"one_coloured_pixel_stays_rgb", reduce_to_grey, image_of(CT::Rgb, 8, 2, 1, {{7, 7, 7}, {200, 201, 200}}),
         false},
        {"grey_black_and_white_to_1_bit", reduce_grey_depth, image_of(CT::Grey, 8, 3, 1, {{0}, {255}, {0}}), true,
         CT::Grey, 1},
        {"grey_thirds_to_2_bits", reduce_grey_depth, image_of(CT::Grey, 8, 3, 1, {{85}, {255}, {170}}), true, CT::Grey,
         2},
        {"grey_sixteenths_to_4_bits", reduce_grey_depth, image_of(CT::Grey, 8, 3, 1, {{17}, {255}, {34}}), true,
         CT::Grey, 4},
        {"grey_4_bits_to_1_bit", reduce_grey_depth, image_of(CT::Grey, 4, 2, 1, {{15}, {0}}), true, CT::Grey, 1},
        {"grey_key_scaled_with_the_pixels", reduce_grey_depth,
         with_key(image_of(CT::Grey, 8, 2, 1, {{0}, {255}}), {255, 255, 255}), true, CT::Grey, 1},
        {"grey_key_that_does_not_fit_keeps_depth", reduce_grey_depth,
         with_key(image_of(CT::Grey, 8, 2, 1, {{0}, {255}}), {3, 3, 3}), false},
        {"grey_any_value_keeps_8_bits", reduce_grey_depth, image_of(CT::Grey, 8, 2, 1, {{1}, {255}}), false},
        {"three_colours_to_palette", reduce_to_palette,
         image_of(CT::Rgba, 8, 4, 1, {{1, 2, 3, 255}, {9, 9, 9, 0}, {1, 2, 3, 255}, {200, 0, 0, 128}}), true,
         CT::Palette, 8, 3},
        {"keyed_grey_to_palette", reduce_to_palette,
         with_key(image_of(CT::Grey, 8, 3, 1, {{0}, {5}, {250}}), {5, 5, 5}), true, CT::Palette, 8, 3},
        {"palette_drops_unused_and_duplicates", palette_first_use,
         with_palette(image_of(CT::Palette, 8, 4, 1, {{3}, {5}, {3}, {1}}),
                      {{0, 0, 0, 255}, {9, 9, 9, 255}, {0, 0, 0, 255}, {7, 7, 7, 255}, {1, 1, 1, 255}, {9, 9, 9, 255}}),
         true, CT::Palette, 1, 2},
        {"palette_by_luminance_packs_to_2_bits", palette_luminance,
         with_palette(image_of(CT::Palette, 8, 3, 1, {{0}, {1}, {2}}), {{255, 255, 255, 255}, {0, 0, 0, 255}, {90, 90, 90, 40}}),
         true, CT::Palette, 2, 3},
        {"palette_already_minimal", palette_first_use,
         with_palette(image_of(CT::Palette, 1, 2, 1, {{0}, {1}}), {{5, 5, 5, 255}, {6, 6, 6, 255}}), false},
        {"transparent_pixels_lose_their_colour", optimise_alpha,
         image_of(CT::Rgba, 8, 2, 1, {{50, 60, 70, 0}, {4, 5, 6, 255}}), true, CT::Rgba, 8, 0, true},
        {"transparent_palette_entries_lose_their_colour", optimise_alpha,
         with_palette(image_of(CT::Palette, 8, 2, 1, {{0}, {1}}), {{1, 2, 3, 0}, {4, 5, 6, 255}}), true, CT::Palette, 8,
         2, true},
        {"no_transparent_pixel_nothing_to_do", optimise_alpha,
         image_of(CT::GreyAlpha, 8, 2, 1, {{50, 1}, {4, 255}}), false},
    };
}

class Reductions : public ::testing::TestWithParam<ReductionCase> {};

TEST_P(Reductions, GiveASmallerFormOfTheSamePixelsOrNothing) {
    const ReductionCase& c = GetParam();
    // Each case applies its reduction to its own input image.
    const auto reduced = c.reduce(c.image);
    // Whether the reduction applied must match the table; a reduction that does not apply returns
    // nothing.
    ASSERT_EQ(reduced.has_value(), c.applies);
    if (!reduced) return;
    EXPECT_EQ(reduced->colour_type, c.type);
    EXPECT_EQ(reduced->bit_depth, c.depth);
    if (c.type == ColourType::Palette) {
        EXPECT_EQ(reduced->palette.size(), c.palette_entries);
    }
    // The packed data must match the new type and depth exactly, and the next check keeps it no
    // larger than the input.
    EXPECT_EQ(reduced->data.size(), reduced->row_bytes() * reduced->height);
    EXPECT_LE(reduced->data.size(), c.image.data.size());
    // Alpha optimisation may recolour transparent pixels, so those cases compare the look instead
    // of the exact pixels.
    if (c.transparent_colours_may_change) {
        EXPECT_TRUE(same_look(pixels_of(c.image), pixels_of(*reduced)));
    } else {
        EXPECT_EQ(pixels_of(c.image), pixels_of(*reduced));
    }
}

INSTANTIATE_TEST_SUITE_P(Each, Reductions, ::testing::ValuesIn(reduction_cases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Entry 2 has alpha 10. Under both orders it must come first and every later entry must be opaque,
// so transparency needs only one entry.
TEST(Reductions, TranslucentPaletteEntriesComeFirstSoTransparencyIsShort) {
    const PngImage image = with_palette(image_of(ColourType::Palette, 8, 4, 1, {{0}, {1}, {2}, {3}}),
                                        {{1, 1, 1, 255}, {2, 2, 2, 255}, {3, 3, 3, 10}, {4, 4, 4, 255}});
    for (PaletteOrder order : {PaletteOrder::FirstUse, PaletteOrder::Luminance}) {
        const auto reduced = reduce_palette(image, order);
        ASSERT_TRUE(reduced);
        EXPECT_EQ(reduced->palette.front(), (Rgba{3, 3, 3, 10}));
        for (std::size_t i = 1; i < reduced->palette.size(); ++i) EXPECT_EQ(reduced->palette[i][3], 255);
    }
}

// Builds an 8×2 file by hand. The caller's chunks go between IHDR and IDAT, and after IDAT before
// IEND.
Bytes rgb_with_metadata(const std::vector<Bytes>& before, const std::vector<Bytes>& after) {
    // 8×2 RGB in two colours: small enough that a palette wins.
    Bytes raw;
    for (int y = 0; y < 2; ++y) {
        // Each raw scanline starts with a filter-type byte of 0 (None), followed by the pixels.
        raw.push_back(0);
        for (int x = 0; x < 8; ++x) {
            // Red and blue alternate in a checkerboard, giving exactly two colours.
            const bool red = (x + y) % 2 == 0;
            raw.insert(raw.end(), {static_cast<std::uint8_t>(red ? 255 : 0), 0, static_cast<std::uint8_t>(red ? 0 : 255)});
        }
    }
    std::vector<Bytes> chunks = {ihdr(8, 2, 8, 2)};
    chunks.insert(chunks.end(), before.begin(), before.end());
    chunks.push_back(chunk("IDAT", zlib(raw, 1)));
    chunks.insert(chunks.end(), after.begin(), after.end());
    chunks.push_back(chunk("IEND", {}));
    return file_of(chunks);
}

TEST(Optimise, KeepsMetadataChunksAndMakesThemFitTheNewFormat) {
    const Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'};
    // An RGB bKGD holds three 16-bit samples, here R=0, G=0, B=255: blue.
    const Bytes blue_background = {0, 0, 0, 0, 0, 255};
    const Bytes input = rgb_with_metadata({chunk("gAMA", {0, 0, 0xb1, 0x8f}), chunk("bKGD", blue_background),
                                           chunk("sBIT", {8, 8, 8}), chunk("tEXt", text)},
                                          {chunk("tIME", {7, 0xe9, 1, 2, 3, 4, 5})});
    auto output = optimize_png(input, optimize_options());
    ASSERT_TRUE(output) << output.error().message;
    auto read = read_png(*output);
    ASSERT_TRUE(read) << read.error().message;
    // The two colours must become a palette, which forces the metadata chunks to be adapted.
    ASSERT_EQ(read->colour_type, ColourType::Palette);
    ASSERT_TRUE(reference_decode(*output).ok);

    std::vector<std::string> before;
    for (const Chunk& c : read->chunks_before_idat) before.push_back(c.name());
    // sBIT described the RGB channels and goes with them; bKGD now names a palette entry
    // and so follows PLTE.
    EXPECT_EQ(before, (std::vector<std::string>{"gAMA", "tEXt", "bKGD"}));
    // After the reorder, bKGD is third. In palette form it holds a single index byte, which must
    // name opaque blue.
    const Chunk& background = read->chunks_before_idat[2];
    ASSERT_EQ(background.data.size(), 1u);
    EXPECT_EQ(read->palette.at(background.data[0]), (Rgba{0, 0, 255, 255}));
    // tEXt must pass through byte for byte.
    EXPECT_EQ(read->chunks_before_idat[1].data, text);
    ASSERT_EQ(read->chunks_after_idat.size(), 1u);
    EXPECT_EQ(read->chunks_after_idat[0].name(), "tIME");
}

// Although the two colours would fit a palette, the output must stay 8-bit RGB with fdAT kept
// after IDAT.
TEST(Optimise, LeavesTheFormatOfAnimatedPngsAlone) {
    // Frames in fdAT are stored in the header's format; reducing IDAT alone would break them.
    const Bytes actl = {0, 0, 0, 2, 0, 0, 0, 0};
    const Bytes input = rgb_with_metadata({chunk("acTL", actl)}, {chunk("fdAT", {0, 0, 0, 1, 1, 2, 3})});
    auto output = optimize_png(input, optimize_options());
    ASSERT_TRUE(output) << output.error().message;
    auto read = read_png(*output);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->colour_type, ColourType::Rgb);
    EXPECT_EQ(read->bit_depth, 8);
    ASSERT_EQ(read->chunks_after_idat.size(), 1u);
    EXPECT_EQ(read->chunks_after_idat[0].name(), "fdAT");
}

// Grey 128 is neither red nor blue, so no palette entry can stand for it and the chunk disappears.
// This leaves no chunks before IDAT.
TEST(Optimise, DropsABackgroundThatTheNewPaletteCannotName) {
    const Bytes grey_background = {0, 128, 0, 128, 0, 128};
    auto output = optimize_png(rgb_with_metadata({chunk("bKGD", grey_background)}, {}), optimize_options());
    ASSERT_TRUE(output) << output.error().message;
    auto read = read_png(*output);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->chunks_before_idat.empty());
}

// A second pass over already optimised output must return it unchanged. With force set, the file
// is rewritten, and the check here is only that its size does not change.
TEST(Optimise, ReturnsTheInputWhenNothingSmallerIsFound) {
    const DecodedImage image = make_decoded(40, 30, PixelLayout::Rgba8, [](std::uint32_t x, std::uint32_t y) {
        return content_colour(Content::Busy, x, y);
    });
    const Bytes input = engine::test::png_bytes(image);
    auto once = optimize_png(input, optimize_options());
    ASSERT_TRUE(once);
    ASSERT_LT(once->size(), input.size());
    auto twice = optimize_png(*once, optimize_options());
    ASSERT_TRUE(twice);
    EXPECT_EQ(*twice, *once);

    OptimizeOptions forced = optimize_options();
    forced.force = true;
    auto rewritten = optimize_png(*once, forced);
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(rewritten->size(), once->size());
}

// The output must differ from the input and be non-interlaced.
TEST(Optimise, InterlacedInputComesOutProgressive) {
    const DecodedImage image = make_decoded(64, 64, PixelLayout::Rgb8, [](std::uint32_t x, std::uint32_t y) {
        return content_colour(Content::Opaque, x, y);
    });
    engine::test::PngOptions options;
    options.interlaced = true;
    const Bytes input = engine::test::png_bytes(image, options);
    auto output = optimize_png(input, optimize_options());
    ASSERT_TRUE(output);
    ASSERT_NE(*output, input);
    EXPECT_EQ(reference_decode(*output).interlace, 0);
}

TEST(Optimise, RefusesDamagedInput) {
    Bytes input = rgb_with_metadata({}, {});
    // IEND takes the last 12 bytes, so 20 bytes from the end lies within IDAT. The error message
    // must mention PNG.
    input[input.size() - 20] ^= 0x40;  // inside IDAT
    auto output = optimize_png(input, optimize_options());
    ASSERT_FALSE(output);
    EXPECT_NE(output.error().message.find("PNG"), std::string::npos);
}

// All three trials encode the same image with the same filter, so their sizes tie. The winner must
// be trial 0, the first in the list, even though it names candidate 1, in both fast and normal
// modes.
TEST(EvaluateTrials, EqualSizesGoToTheEarlierTrial) {
    const PngImage image = image_of(ColourType::Grey, 8, 3, 2, {{1}, {2}, {3}, {4}, {5}, {6}});
    const std::vector<PngImage> candidates = {image, image};
    const std::vector<Trial> trials = {{1, FilterStrategy::None}, {0, FilterStrategy::None}, {0, FilterStrategy::None}};
    for (bool fast : {false, true}) {
        auto result = evaluate_trials(candidates, trials, fast, 7, 11);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->trial, 0u);
    }
}

TEST(Optimise, SameBytesWhateverTheNumberOfThreads) {
    // Alternates Busy and BinaryAlpha in 16×16 tiles, mixing hard and easy regions.
    const DecodedImage image = make_decoded(96, 80, PixelLayout::Rgba8, [](std::uint32_t x, std::uint32_t y) {
        return content_colour((x / 16 + y / 16) % 2 ? Content::Busy : Content::BinaryAlpha, x, y);
    });
    const Bytes input = engine::test::png_bytes(image);
    std::vector<Bytes> outputs;
    for (std::size_t threads : {1, 8, 1, 8}) {
        // The limit holds only while this object lives, so each pass runs under its own 1 or 8
        // thread cap. Every output must equal the first.
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        auto output = optimize_png(input, optimize_options());
        ASSERT_TRUE(output);
        outputs.push_back(*output);
    }
    for (const Bytes& output : outputs) EXPECT_EQ(output, outputs.front());
}

}  // namespace
}  // namespace engine::png
