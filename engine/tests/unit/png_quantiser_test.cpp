#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "png/dither.hpp"
#include "png/quantiser.hpp"

namespace engine::png {
namespace {

using Pixels = std::vector<std::uint8_t>;

Pixels image_of(std::uint32_t w, std::uint32_t h, const std::function<Rgba(std::uint32_t, std::uint32_t)>& colour) {
    Pixels out;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const Rgba c = colour(x, y);
            out.insert(out.end(), c.begin(), c.end());
        }
    return out;
}

Rgba smooth(std::uint32_t x, std::uint32_t y) {
    return {static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 4),
            static_cast<std::uint8_t>(255 - (x + y) * 2), 255};
}

struct QuantiseCase {
    const char* name;
    std::uint32_t width, height;
    std::function<Rgba(std::uint32_t, std::uint32_t)> colour;
    bool exact;  // every pixel's colour is in the palette, so mapping must be exact
};

class Quantise : public ::testing::TestWithParam<QuantiseCase> {};

// Small and degenerate images give a full palette and one index a pixel, the same every
// time, for every sampling factor; images of few colours come back exactly.
TEST_P(Quantise, IsRobustAndDeterministic) {
    const QuantiseCase& c = GetParam();
    const Pixels rgba = image_of(c.width, c.height, c.colour);
    for (int factor : {1, 5, 10}) {
        SCOPED_TRACE(factor);
        const QuantizedImage first = quantize_with_dither(rgba, c.width, c.height, factor);
        const QuantizedImage second = quantize_with_dither(rgba, c.width, c.height, factor);
        ASSERT_EQ(first.palette.size(), 256u);
        ASSERT_EQ(first.indices.size(), std::size_t{c.width} * c.height);
        EXPECT_EQ(first.palette, second.palette);
        EXPECT_EQ(first.indices, second.indices);
        if (!c.exact) continue;
        for (std::size_t i = 0; i < first.indices.size(); ++i) {
            const Rgba& got = first.palette[first.indices[i]];
            ASSERT_TRUE(std::equal(got.begin(), got.end(), rgba.begin() + static_cast<std::ptrdiff_t>(4 * i)))
                << "pixel " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, Quantise,
    ::testing::Values(
        QuantiseCase{"one_pixel", 1, 1, [](auto, auto) { return Rgba{200, 10, 30, 255}; }, true},
        QuantiseCase{"two_by_two", 2, 2,
                     [](std::uint32_t x, std::uint32_t y) { return Rgba{static_cast<std::uint8_t>(x * 255), 0,
                                                                          static_cast<std::uint8_t>(y * 255), 255}; },
                     true},
        QuantiseCase{"seven_by_thirteen", 7, 13, smooth, true},
        QuantiseCase{"single_colour", 64, 48, [](auto, auto) { return Rgba{12, 200, 99, 255}; }, true},
        QuantiseCase{"fully_transparent", 40, 30, [](auto, auto) { return Rgba{10, 20, 30, 0}; }, true},
        QuantiseCase{"eight_colours_in_blocks", 96, 96,
                     [](std::uint32_t x, std::uint32_t y) {
                         const unsigned k = (x / 12 + y / 12) % 8;
                         return Rgba{static_cast<std::uint8_t>(k * 36), static_cast<std::uint8_t>(255 - k * 30),
                                     static_cast<std::uint8_t>((k % 3) * 120), static_cast<std::uint8_t>(k == 7 ? 0 : 255)};
                     },
                     true},
        QuantiseCase{"many_colours", 64, 64, smooth, false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Quantise, NearestColourSearchFindsTheTrueNearest) {
    const Pixels rgba = image_of(64, 64, [](std::uint32_t x, std::uint32_t y) {
        return Rgba{static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>((x * y) % 256),
                    static_cast<std::uint8_t>(y * 4), static_cast<std::uint8_t>(x < 8 ? 128 : 255)};
    });
    const NeuQuant quantiser(rgba, 1, 256);
    const auto& map = quantiser.colour_map();
    ASSERT_EQ(map.size(), 256u);
    std::uint32_t state = 12345;
    for (int i = 0; i < 5000; ++i) {
        state = state * 1664525u + 1013904223u;
        const Rgba q = {static_cast<std::uint8_t>(state >> 24), static_cast<std::uint8_t>(state >> 16),
                        static_cast<std::uint8_t>(state >> 8), static_cast<std::uint8_t>(i % 3 ? 255 : state)};
        auto dist = [&](const Rgba& e) {
            int d = 0;
            for (int c = 0; c < 4; ++c) d += (e[c] - q[c]) * (e[c] - q[c]);
            return d;
        };
        int best = dist(map[0]);
        for (const Rgba& e : map) best = std::min(best, dist(e));
        ASSERT_EQ(dist(map[quantiser.nearest(q)]), best) << "query " << i;
    }
}

struct SearchCase {
    const char* name;
    std::function<Rgba(std::uint32_t)> entry;  // entry i of the map
    std::size_t size;
};

class ColourSearchExact : public ::testing::TestWithParam<SearchCase> {};

// Whatever axis the map is sorted on and whatever entry the hint names, the answer is the
// brute-force one: least distance, and the lowest index among equals (maps with repeated
// entries, and queries equally far from several, make many ties).
TEST_P(ColourSearchExact, MatchesBruteForceWithTiesToTheLowerIndex) {
    const SearchCase& c = GetParam();
    std::vector<Rgba> map;
    for (std::uint32_t i = 0; i < c.size; ++i) map.push_back(c.entry(i));
    const ColourSearch search(map);
    std::uint32_t state = 99;
    auto next = [&] { return state = state * 1664525u + 1013904223u; };
    for (int i = 0; i < 20000; ++i) {
        Rgba q;
        if (i % 4 == 0) {
            q = map[next() % map.size()];  // an entry itself, or one step off it
            q[next() % 4] = static_cast<std::uint8_t>(q[0] + (i % 8 ? 1 : 0));
        } else {
            const std::uint32_t r = next();
            q = {static_cast<std::uint8_t>(r >> 24), static_cast<std::uint8_t>(r >> 16),
                 static_cast<std::uint8_t>(r >> 8), static_cast<std::uint8_t>(i % 3 ? 255 : r)};
        }
        int best = std::numeric_limits<int>::max();
        std::size_t expected = 0;
        for (std::size_t e = 0; e < map.size(); ++e) {
            int d = 0;
            for (int ch = 0; ch < 4; ++ch) d += (map[e][ch] - q[ch]) * (map[e][ch] - q[ch]);
            if (d < best) {
                best = d;
                expected = e;
            }
        }
        const auto hint = static_cast<std::uint8_t>(next() % 256);
        ASSERT_EQ(search.nearest(q, hint), expected) << "query " << i << " hint " << int(hint);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Maps, ColourSearchExact,
    ::testing::Values(
        SearchCase{"grey_ramp_in_pairs",
                   [](std::uint32_t i) {
                       const auto v = static_cast<std::uint8_t>(i / 2 * 2);
                       return Rgba{v, v, v, 255};
                   },
                   256},
        SearchCase{"one_colour_repeated", [](std::uint32_t) { return Rgba{90, 140, 30, 200}; }, 256},
        SearchCase{"scattered",
                   [](std::uint32_t i) {
                       const std::uint32_t r = (i + 1) * 2654435761u;
                       return Rgba{static_cast<std::uint8_t>(r >> 24), static_cast<std::uint8_t>(r >> 16),
                                   static_cast<std::uint8_t>(r >> 8), static_cast<std::uint8_t>(i % 5 ? 255 : r)};
                   },
                   256},
        SearchCase{"alpha_steps",
                   [](std::uint32_t i) {
                       return Rgba{static_cast<std::uint8_t>(i % 4 * 60), 100, 100, static_cast<std::uint8_t>(i)};
                   },
                   256},
        SearchCase{"green_only",
                   [](std::uint32_t i) {
                       return Rgba{static_cast<std::uint8_t>(i % 2 * 255), static_cast<std::uint8_t>(i),
                                   static_cast<std::uint8_t>(255 - i % 2 * 255), 255};
                   },
                   256},
        SearchCase{"scattered_130",  // the last block of four is half padding
                   [](std::uint32_t i) {
                       const std::uint32_t r = (i + 7) * 2246822519u;
                       return Rgba{static_cast<std::uint8_t>(r >> 24), static_cast<std::uint8_t>(r >> 16),
                                   static_cast<std::uint8_t>(r >> 8), 255};
                   },
                   130},
        SearchCase{"three_entries",
                   [](std::uint32_t i) {
                       return Rgba{static_cast<std::uint8_t>(i * 100), 0, 0, 255};
                   },
                   3}),
    [](const auto& param) { return std::string(param.param.name); });

// Two colours fill nearly all of the image and 254 rare colours the rest, each on six
// pixels: training leaves most neurons to the two big colours, so refinement hands dozens
// of unused neurons to the worst-served pixels, far down a list full of repeats. The
// colour map is pinned (FNV-1a of its bytes, as the full sort of that list made it), so a
// faster selection of the list's head must give the very same palette.
TEST(Quantise, RefinementOfManyUnusedNeuronsIsPinned) {
    constexpr std::uint32_t kWidth = 128, kHeight = 96;
    const Pixels rgba = image_of(kWidth, kHeight, [](std::uint32_t x, std::uint32_t y) {
        const std::uint32_t i = y * kWidth + x;
        if (i % 4 != 0 || i / 4 >= 254 * 6) return i % 3 ? Rgba{250, 250, 250, 255} : Rgba{5, 5, 5, 255};
        const std::uint32_t k = (i / 4) % 254;
        return Rgba{static_cast<std::uint8_t>(k * 37), static_cast<std::uint8_t>(k * 91 + 3),
                    static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k % 2 ? 255 : 128 + k / 2)};
    });
    std::uint64_t hash = 14695981039346656037ull;
    std::size_t exact = 0;  // pixels whose colour is in the map
    const NeuQuant quantiser(rgba, 1, 256);
    for (const Rgba& entry : quantiser.colour_map())
        for (std::uint8_t byte : entry) hash = (hash ^ byte) * 1099511628211ull;
    for (std::size_t i = 0; i < rgba.size() / 4; ++i) {
        const Rgba colour = {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]};
        exact += quantiser.colour_map()[quantiser.nearest(colour)] == colour;
    }
    EXPECT_EQ(hash, 10111846254448256928ull);
    EXPECT_GT(exact, rgba.size() / 4 * 99 / 100);
}

// The cache in front of the search answers what the search answers: for a colour it has
// never seen (black first, into an empty cache, where black's entry is not entry 0), for
// repeats, and for colours whose slots collide and evict each other.
TEST(CachedSearch, GivesTheSearchsOwnAnswers) {
    std::vector<Rgba> map;
    for (std::uint32_t i = 0; i < 256; ++i) {
        const std::uint32_t r = (i + 3) * 2654435761u;
        map.push_back({static_cast<std::uint8_t>(r >> 24), static_cast<std::uint8_t>(r >> 16),
                       static_cast<std::uint8_t>(r >> 8), static_cast<std::uint8_t>(i % 4 ? 255 : r)});
    }
    map[0] = {255, 255, 255, 255};
    map[200] = {0, 0, 0, 0};
    const ColourSearch search(map);
    CachedSearch cached(search);
    std::uint32_t state = 7;
    for (int i = 0; i < 200000; ++i) {
        state = state * 1664525u + 1013904223u;
        // Few distinct colours (many repeats) among many (the slots fill and collide).
        const std::uint32_t r = i == 0 ? 0 : (i % 2 ? state % 5000 : state) * 2246822519u;
        const Rgba q = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(r >> 8),
                        static_cast<std::uint8_t>(r >> 16), static_cast<std::uint8_t>(r >> 24)};
        ASSERT_EQ(cached(q), search.nearest(q)) << "query " << i;
    }
}

struct ChunkedRefineCase {
    const char* name;
    Rgba (*colour)(std::uint32_t i);  // pixel i of a 320 × 240 image
    int factor;
    std::uint64_t hash;  // FNV-1a of the colour map
};

// Mostly two colours; one pixel in seven is one of 250 rare colours, each about 44 times
// over the image.
Rgba rare_everywhere(std::uint32_t i) {
    if (i % 7 != 3) return i % 3 ? Rgba{250, 250, 250, 255} : Rgba{5, 5, 5, 255};
    const std::uint32_t k = (i / 7) % 250;
    return Rgba{static_cast<std::uint8_t>(k * 37), static_cast<std::uint8_t>(k * 91 + 3), static_cast<std::uint8_t>(k),
                static_cast<std::uint8_t>(k % 2 ? 255 : 128 + k / 2)};
}

// Mostly two colours; one pixel in ten a colour of its own.
Rgba sparse_noise(std::uint32_t i) {
    if (i % 10 != 0) return i % 3 ? Rgba{250, 250, 250, 255} : Rgba{5, 5, 5, 255};
    const std::uint32_t r = (i + 1) * 2654435761u;
    return Rgba{static_cast<std::uint8_t>(r >> 24), static_cast<std::uint8_t>(r >> 16),
                static_cast<std::uint8_t>(r >> 8), 255};
}

class RefineInChunks : public ::testing::TestWithParam<ChunkedRefineCase> {};

// Refinement maps more samples than one of its chunks holds (factor 1: two chunks), each
// chunk keeping only its worst-served pixels. The maps are pinned to what one list of
// every pixel gave: with rare colours repeated everywhere the kept head runs out of new
// colours and the whole list is needed; with sparse noise the head is enough.
TEST_P(RefineInChunks, GivesTheMapOfOneWholeList) {
    const ChunkedRefineCase& c = GetParam();
    const Pixels rgba = image_of(320, 240, [&](std::uint32_t x, std::uint32_t y) { return c.colour(y * 320 + x); });
    const NeuQuant quantiser(rgba, c.factor, 256);
    std::uint64_t hash = 14695981039346656037ull;
    for (const Rgba& entry : quantiser.colour_map())
        for (std::uint8_t byte : entry) hash = (hash ^ byte) * 1099511628211ull;
    EXPECT_EQ(hash, c.hash);
}

INSTANTIATE_TEST_SUITE_P(
    Images, RefineInChunks,
    ::testing::Values(ChunkedRefineCase{"rare_everywhere", rare_everywhere, 1, 10677210776536367998ull},
                      ChunkedRefineCase{"sparse_noise", sparse_noise, 1, 4433757475503415610ull},
                      ChunkedRefineCase{"rare_everywhere_one_chunk", rare_everywhere, 2, 1207931991182534308ull},
                      ChunkedRefineCase{"sparse_noise_one_chunk", sparse_noise, 2, 4986219445913919957ull}),
    [](const auto& param) { return std::string(param.param.name); });

/// Holds NeuQuant's contest to one loop for a scope.
class ContestLoopScope {
public:
    explicit ContestLoopScope(ContestLoop loop) { use_contest_loop(loop); }
    ~ContestLoopScope() { use_contest_loop(ContestLoop::widest); }
    ContestLoopScope(const ContestLoopScope&) = delete;
    ContestLoopScope& operator=(const ContestLoopScope&) = delete;
};

class ContestLoops : public ::testing::TestWithParam<ContestLoop> {};

// The narrower loops of the contest learn the same network as the widest one (AVX2 where
// the processor has it), to the last colour: rings whose size is and is not a multiple of
// the lanes, images that wake the rarely winning neurons and smooth ones.
TEST_P(ContestLoops, LearnWhatTheWidestLoopLearns) {
    const Pixels noise = image_of(320, 240, [](std::uint32_t x, std::uint32_t y) { return sparse_noise(y * 320 + x); });
    const Pixels rare = image_of(320, 240, [](std::uint32_t x, std::uint32_t y) { return rare_everywhere(y * 320 + x); });
    const Pixels ramp = image_of(64, 64, smooth);
    for (const Pixels* pixels : {&noise, &rare, &ramp}) {
        for (std::size_t colours : {256u, 255u, 7u, 3u, 1u}) {
            const std::vector<Rgba> widest = NeuQuant(*pixels, 2, colours).colour_map();
            const ContestLoopScope scope(GetParam());
            EXPECT_EQ(NeuQuant(*pixels, 2, colours).colour_map(), widest) << colours << " colours";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, ContestLoops, ::testing::Values(ContestLoop::sse2, ContestLoop::scalar),
                         [](const auto& param) { return param.param == ContestLoop::sse2 ? "sse2" : "scalar"; });

struct ViewCase {
    const char* name;
    std::size_t channels;
    std::size_t pixels;  // fewer than width × height: the rest reads as zero
};

class QuantiseInPlace : public ::testing::TestWithParam<ViewCase> {};

// Grey, grey + alpha and RGB pixels read in place give what their RGBA copy gives (grey
// in R, G and B; alpha 255 where there is none), to the last index.
TEST_P(QuantiseInPlace, MatchesTheRgbaCopy) {
    const ViewCase& c = GetParam();
    constexpr std::uint32_t kWidth = 40, kHeight = 30;
    Pixels packed, rgba;
    for (std::size_t i = 0; i < c.pixels; ++i) {
        const std::uint8_t v[4] = {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 13 + 5),
                                   static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i % 3 ? 255 : i)};
        const std::uint8_t alpha = c.channels % 2 == 0 ? v[c.channels - 1] : 255;
        for (std::size_t ch = 0; ch < c.channels; ++ch) packed.push_back(v[ch]);
        if (c.channels <= 2) rgba.insert(rgba.end(), {v[0], v[0], v[0], alpha});
        else rgba.insert(rgba.end(), {v[0], v[1], v[2], alpha});
    }
    for (int factor : {1, 10}) {
        SCOPED_TRACE(factor);
        const QuantizedImage copy = quantize_with_dither(rgba, kWidth, kHeight, factor);
        const QuantizedImage view =
            quantize_with_dither(PixelView(packed.data(), c.pixels, c.channels), kWidth, kHeight, factor);
        EXPECT_EQ(view.palette, copy.palette);
        EXPECT_EQ(view.indices, copy.indices);
    }
}

INSTANTIATE_TEST_SUITE_P(Channels, QuantiseInPlace,
                         ::testing::Values(ViewCase{"grey", 1, 1200}, ViewCase{"grey_alpha", 2, 1200},
                                           ViewCase{"rgb", 3, 1200}, ViewCase{"rgba", 4, 1200},
                                           ViewCase{"short_grey", 1, 700}, ViewCase{"short_rgb", 3, 700}),
                         [](const auto& param) { return std::string(param.param.name); });

// A regression guard for the palette's quality on a smooth three-channel gradient.
TEST(Quantise, SmoothGradientKeepsItsDetail) {
    const Pixels rgba = image_of(64, 64, smooth);
    for (int factor : {1, 10}) {
        const QuantizedImage q = quantize_with_dither(rgba, 64, 64, factor);
        double squared = 0;
        for (std::size_t i = 0; i < q.indices.size(); ++i)
            for (int c = 0; c < 4; ++c) {
                const double d = double(q.palette[q.indices[i]][c]) - rgba[4 * i + c];
                squared += d * d;
            }
        const double psnr = 10 * std::log10(255.0 * 255.0 / (squared / double(rgba.size())));
        EXPECT_GT(psnr, 33.0) << "sampling factor " << factor;
    }
}

// Diffusion against a hand-made palette, with a brute-force nearest colour, on fixtures
// where each edge rule decides an index.
struct DitherCase {
    const char* name;
    std::uint32_t width, height;
    std::vector<Rgba> pixels;
    std::vector<Rgba> palette;
    std::vector<std::uint8_t> expected;
};

Rgba grey(std::uint8_t v) { return {v, v, v, 255}; }
const std::vector<Rgba> kBlackWhite = {grey(0), grey(255)};

class Dither : public ::testing::TestWithParam<DitherCase> {};

TEST_P(Dither, SpreadsErrorByTheEdgeRules) {
    const DitherCase& c = GetParam();
    Pixels rgba;
    for (const Rgba& p : c.pixels) rgba.insert(rgba.end(), p.begin(), p.end());
    const auto nearest = [&](const Rgba& v) {
        std::uint8_t best = 0;
        int best_d = INT32_MAX;
        for (std::size_t i = 0; i < c.palette.size(); ++i) {
            int d = 0;
            for (int ch = 0; ch < 4; ++ch) d += (c.palette[i][ch] - v[ch]) * (c.palette[i][ch] - v[ch]);
            if (d < best_d) {
                best_d = d;
                best = static_cast<std::uint8_t>(i);
            }
        }
        return best;
    };
    EXPECT_EQ(diffuse_errors(rgba, c.width, c.height, c.palette, nearest), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, Dither,
    ::testing::Values(
        // (1,0) is black with error 100; sent "right" it would wrap onto (0,1) and make it white.
        DitherCase{"last_column_sends_nothing_right", 2, 2, {grey(0), grey(100), grey(100), grey(0)}, kBlackWhite,
                   {0, 0, 0, 0}},
        // (0,0)'s error sent "below left" would land on (1,0) and make it white.
        DitherCase{"first_column_sends_nothing_below_left", 2, 2, {grey(100), grey(80), grey(100), grey(0)},
                   kBlackWhite, {0, 0, 1, 0}},
        DitherCase{"last_row_sends_only_right", 3, 1, {grey(100), grey(100), grey(100)}, kBlackWhite, {0, 1, 0}},
        // Right to left on the second row would make (0,1) white instead of (1,1).
        DitherCase{"every_row_left_to_right", 3, 2, {grey(0), grey(0), grey(0), grey(100), grey(100), grey(0)},
                   kBlackWhite, {0, 0, 0, 0, 1, 0}},
        // 255 + 24 clamps to 255 and carries 55, not 79: the third pixel stays black.
        DitherCase{"error_measured_after_clamping", 3, 1, {grey(255), grey(255), grey(70)}, {grey(0), grey(200)},
                   {1, 1, 0}},
        DitherCase{"alpha_diffused_like_colour", 3, 1, {{0, 0, 0, 100}, {0, 0, 0, 100}, {0, 0, 0, 100}},
                   {{0, 0, 0, 0}, {0, 0, 0, 255}}, {0, 1, 0}},
        // A fully transparent pixel mapped to an opaque entry passes its alpha error on.
        DitherCase{"transparent_pixel_spreads_its_alpha_error", 2, 1, {{0, 0, 0, 0}, {0, 0, 0, 200}},
                   {{0, 0, 0, 160}, {0, 0, 0, 255}}, {0, 0}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace engine::png
