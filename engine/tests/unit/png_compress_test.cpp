#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include <tbb/global_control.h>

#include "fixtures.hpp"
#include "png/candidates.hpp"
#include "png/compress_png.hpp"
#include "png/encode.hpp"
#include "png/optimize.hpp"
#include "png/read/read_png.hpp"
#include "png_helpers.hpp"

namespace engine::png {
namespace {

using namespace test;

struct PickCase {
    std::size_t lossless, palette;
    bool palette_wins;
};

class PickCandidate : public ::testing::TestWithParam<PickCase> {};

TEST_P(PickCandidate, PaletteOnlyWhenStrictlySmaller) {
    const PickCase& c = GetParam();
    const Bytes lossless(c.lossless, 1), palette(c.palette, 2);
    EXPECT_EQ(pick_candidate(lossless, palette), c.palette_wins ? palette : lossless);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PickCandidate,
                         ::testing::Values(PickCase{100, 100, false}, PickCase{100, 99, true}, PickCase{100, 101, false},
                                           PickCase{1, 0, true}));

double psnr8(const std::vector<Rgba16>& a, const std::vector<Rgba16>& b) {
    double squared = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 4; ++c) {
            const double d = double(a[i][c] >> 8) - double(b[i][c] >> 8);
            squared += d * d;
        }
    if (squared == 0) return INFINITY;
    return 10 * std::log10(255.0 * 255.0 / (squared / double(a.size() * 4)));
}

struct CompressCase {
    const char* name;
    PixelLayout layout;
    bool few_colours;
};

class CompressPng : public ::testing::TestWithParam<CompressCase> {};

// The output is the optimised lossless image, or a strictly smaller palette image close
// to the input.
TEST_P(CompressPng, KeepsTheSmallerCandidate) {
    const CompressCase& c = GetParam();
    const DecodedImage image = make_decoded(48, 40, c.layout, [&](std::uint32_t x, std::uint32_t y) {
        if (c.few_colours) return rgba8((x / 8) * 60, (y / 8) * 50, 100, (x / 8) % 2 ? 255 : 120);
        return Rgba16{static_cast<std::uint16_t>(x * 1365), static_cast<std::uint16_t>(y * 1680),
                      static_cast<std::uint16_t>((x + y) * 700), static_cast<std::uint16_t>(65535 - x * 300)};
    });
    const Reference input = reference_decode(engine::test::png_bytes(image));
    ASSERT_TRUE(input.ok);
    auto lossless = optimize_png(*encode_image_png(image), optimize_options());
    ASSERT_TRUE(lossless);

    for (CompressionPreset preset : {CompressionPreset::Web, CompressionPreset::Balanced, CompressionPreset::Max}) {
        SCOPED_TRACE(static_cast<int>(preset));
        auto output = compress_png(image, preset);
        ASSERT_TRUE(output) << output.error().message;
        const Reference decoded = reference_decode(*output);
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.interlace, 0);
        if (*output == *lossless) {
            EXPECT_TRUE(same_look(input.pixels, decoded.pixels));
        } else {
            EXPECT_EQ(decoded.colour_type, 3);
            EXPECT_LT(output->size(), lossless->size());
            EXPECT_GT(psnr8(input.pixels, decoded.pixels), 30.0);
        }
        if (c.few_colours) {
            EXPECT_TRUE(same_look(input.pixels, decoded.pixels)) << "few colours must survive";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, CompressPng,
                         ::testing::Values(CompressCase{"grey8", PixelLayout::Grey8, false},
                                           CompressCase{"grey_alpha8", PixelLayout::GreyAlpha8, false},
                                           CompressCase{"rgb8", PixelLayout::Rgb8, false},
                                           CompressCase{"rgba8", PixelLayout::Rgba8, false},
                                           CompressCase{"grey16", PixelLayout::Grey16, false},
                                           CompressCase{"grey_alpha16", PixelLayout::GreyAlpha16, false},
                                           CompressCase{"rgb16", PixelLayout::Rgb16, false},
                                           CompressCase{"rgba16", PixelLayout::Rgba16, false},
                                           CompressCase{"rgba8_few_colours", PixelLayout::Rgba8, true},
                                           CompressCase{"rgb16_few_colours", PixelLayout::Rgb16, true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(CompressPng, FloatImagesFailInTheLosslessCandidate) {
    for (PixelLayout layout : {PixelLayout::Rgb32F, PixelLayout::Rgba32F}) {
        auto output = compress_png(engine::test::gradient(8, 8, layout), CompressionPreset::Balanced);
        ASSERT_FALSE(output);
        EXPECT_EQ(output.error().message, "PNG cannot store 32-bit float samples");
    }
}

TEST(CompressPng, EmptyImageFails) {
    auto output = compress_png(DecodedImage{0, 0, PixelLayout::Rgb8, {}}, CompressionPreset::Web);
    EXPECT_FALSE(output);
}

// The dithering's rows go to as many workers as there are threads: counts that divide the
// 61 rows and counts that do not all give the one-thread bytes.
TEST(CompressPng, SameBytesEveryTimeAndWhateverTheThreads) {
    const DecodedImage image = engine::test::gradient(80, 61, PixelLayout::Rgba8);
    std::vector<Bytes> outputs;
    for (std::size_t threads : {1, 2, 3, 7, 8, 1}) {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        auto output = compress_png(image, CompressionPreset::Max);
        ASSERT_TRUE(output);
        outputs.push_back(*output);
    }
    for (std::size_t i = 1; i < outputs.size(); ++i) EXPECT_EQ(outputs[i], outputs[0]) << "run " << i;
}

struct HopelessCase {
    std::size_t palette, first_encoding, best_quick;
    bool hopeless;
};

class LosslessIsHopeless : public ::testing::TestWithParam<HopelessCase> {};

// Strictly below both the first encoding and 0.6 of the best quick size; never when the
// lossless file could still be the first encoding at the palette file's size or less.
TEST_P(LosslessIsHopeless, OnlyFarBehindAndNeverAboveTheFirstEncoding) {
    const HopelessCase& c = GetParam();
    EXPECT_EQ(lossless_is_hopeless(c.palette, c.first_encoding, c.best_quick), c.hopeless);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LosslessIsHopeless,
                         ::testing::Values(HopelessCase{599, 2000, 1000, true}, HopelessCase{600, 2000, 1000, false},
                                           HopelessCase{100, 100, 1000, false}, HopelessCase{99, 100, 1000, true},
                                           HopelessCase{0, 0, 0, false}, HopelessCase{5, 1000, 10, true},
                                           HopelessCase{6, 1000, 10, false}));

// Noise over a smooth ramp: many colours, so the palette file is far smaller than any
// lossless stream and the lossless candidate's final compressions are left out.
DecodedImage noisy_photo(std::uint32_t w, std::uint32_t h) {
    std::uint32_t state = 12345;
    return make_decoded(w, h, PixelLayout::Rgb8, [&](std::uint32_t x, std::uint32_t y) {
        auto noise = [&] {
            state = state * 1664525u + 1013904223u;
            return (state >> 24) % 24;
        };
        return rgba8(x * 2 + noise(), y * 2 + noise(), (x + y) + noise());
    });
}

// Running the candidates side by side, skipping repeated trials, leaving out the lossless
// finals when the palette file wins by far, holding back trials, letting candidates go and
// ranking after the quantiser to save memory must not change a byte: the output is the
// same on one thread and on eight, with the skipped work done, with trials run two at a
// time, with every candidate held and with the lossless ranking after the quantiser.
TEST(CompressPng, SkippedWorkAndThreadsChangeNoByte) {
    const DecodedImage images[] = {
        engine::test::gradient(70, 50, PixelLayout::Rgba8),
        // Flat bands of a few colours: the per-row heuristics repeat the unfiltered trial.
        make_decoded(90, 64, PixelLayout::Rgb8,
                     [](std::uint32_t x, std::uint32_t y) { return rgba8((y / 16) * 70, 30, x < 45 ? 200 : 20); }),
        make_decoded(64, 64, PixelLayout::GreyAlpha8,
                     [](std::uint32_t x, std::uint32_t y) { return rgba8(x * 4, x * 4, x * 4, y < 32 ? 0 : 255); }),
        noisy_photo(96, 80),
    };
    std::size_t hopeless = 0;
    for (const DecodedImage& image : images) {
        for (CompressionPreset preset : {CompressionPreset::Web, CompressionPreset::Max}) {
            SCOPED_TRACE(testing::Message() << image.width << "x" << image.height << " preset "
                                            << static_cast<int>(preset));
            std::optional<Bytes> reference;
            for (std::size_t threads : {1, 8}) {
                tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
                for (bool skip : {false, true}) {
                    // A trial memory of one byte runs two trials at a time, as a huge image would.
                    for (std::size_t memory : {std::size_t{1}, optimize_options().trial_memory}) {
                        OptimizeOptions options = optimize_options();
                        options.skip_repeated_trials = skip;
                        options.skip_hopeless_finals = skip;
                        options.trial_memory = memory;
                        options.hold_candidates = !skip;
                        if (!skip) options.rank_after_quantiser_above = 0;
                        auto output = compress_png(image, preset, options);
                        ASSERT_TRUE(output) << output.error().message;
                        if (!reference) reference = *output;
                        EXPECT_EQ(*output, *reference)
                            << threads << " threads, skip " << skip << ", trial memory " << memory;
                    }
                }
            }
            EXPECT_EQ(*compress_png(image, preset), *reference);

            // Count the runs in which the finals were left out, so the comparison above is
            // known to cover that skip.
            const auto first = encode_image_png(image);
            ASSERT_TRUE(first);
            const auto pending = start_optimize(*first, optimize_options());
            ASSERT_TRUE(pending);
            hopeless += lossless_is_hopeless(reference->size(), first->size(), pending->ranking.best_size());
        }
    }
    EXPECT_GE(hopeless, 2u) << "the noisy image must leave out the lossless finals under both presets";
    EXPECT_LT(hopeless, std::size(images) * 2) << "and some images must run them";
}

class EncodeImagePng : public ::testing::TestWithParam<PixelLayout> {};

// Each layout is written in its own form; 16-bit samples keep all 16 bits.
TEST_P(EncodeImagePng, WritesTheLayoutAsItIs) {
    const DecodedImage image = engine::test::gradient(19, 7, GetParam());
    auto encoded = encode_image_png(image);
    ASSERT_TRUE(encoded) << encoded.error().message;
    const Reference ours = reference_decode(*encoded);
    const Reference reference = reference_decode(engine::test::png_bytes(image));
    ASSERT_TRUE(ours.ok);
    EXPECT_EQ(ours.pixels, reference.pixels);
    EXPECT_EQ(ours.colour_type, reference.colour_type);
    EXPECT_EQ(ours.bit_depth, reference.bit_depth);
}

INSTANTIATE_TEST_SUITE_P(Layouts, EncodeImagePng,
                         ::testing::Values(PixelLayout::Grey8, PixelLayout::GreyAlpha8, PixelLayout::Rgb8,
                                           PixelLayout::Rgba8, PixelLayout::Grey16, PixelLayout::GreyAlpha16,
                                           PixelLayout::Rgb16, PixelLayout::Rgba16));

TEST(EncodeImagePng, RefusesABufferOfTheWrongSize) {
    DecodedImage image = engine::test::gradient(4, 4, PixelLayout::Rgb8);
    image.pixels.pop_back();
    EXPECT_FALSE(encode_image_png(image));
}

std::vector<Rgba> full_palette() {
    std::vector<Rgba> palette;
    for (unsigned i = 0; i < 256; ++i)
        palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                           static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i < 3 ? i * 60 : 255)});
    return palette;
}

TEST(EncodePalettePng, WritesAllEntriesAsAnEightBitIndexedImage) {
    const std::vector<Rgba> palette = full_palette();
    std::vector<std::uint8_t> indices;
    for (unsigned i = 0; i < 5 * 3; ++i) indices.push_back(static_cast<std::uint8_t>(i * 17));
    auto file = encode_palette_png(5, 3, palette, indices);
    ASSERT_TRUE(file) << file.error().message;
    const Reference decoded = reference_decode(*file);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.colour_type, 3);
    EXPECT_EQ(decoded.bit_depth, 8);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const Rgba& e = palette[indices[i]];
        EXPECT_EQ(decoded.pixels[i], rgba8(e[0], e[1], e[2], e[3])) << i;
    }
    auto read = read_png(*file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->palette, palette);
}

TEST(EncodePalettePng, RefusesWhatAnIndexedPngCannotHold) {
    std::vector<Rgba> too_many = full_palette();
    too_many.push_back({1, 2, 3, 4});
    const std::vector<std::uint8_t> four(4, 0);
    auto extra_entry = encode_palette_png(2, 2, too_many, four);
    ASSERT_FALSE(extra_entry);
    EXPECT_NE(extra_entry.error().message.find("257"), std::string::npos);
    EXPECT_FALSE(encode_palette_png(2, 2, {}, four));
    EXPECT_FALSE(encode_palette_png(2, 3, full_palette(), four));
    EXPECT_FALSE(encode_palette_png(0, 2, full_palette(), {}));
    const std::vector<Rgba> two = {{0, 0, 0, 255}, {1, 1, 1, 255}};
    EXPECT_FALSE(encode_palette_png(2, 2, two, std::vector<std::uint8_t>{0, 1, 2, 0}));
}

}  // namespace
}  // namespace engine::png
