#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

#include <tbb/global_control.h>

#include "png/evaluate.hpp"
#include "png/filters.hpp"

namespace engine::png {
namespace {

using Bytes = std::vector<std::uint8_t>;

/// The PNG standard's prediction, byte by byte, with absent neighbours as zero.
std::uint8_t textbook_prediction(RowFilter filter, const Bytes& row, const Bytes* prev, std::size_t i,
                                 std::size_t stride) {
    const int a = i >= stride ? row[i - stride] : 0;
    const int b = prev ? (*prev)[i] : 0;
    const int c = prev && i >= stride ? (*prev)[i - stride] : 0;
    switch (filter) {
        case RowFilter::None: return 0;
        case RowFilter::Sub: return static_cast<std::uint8_t>(a);
        case RowFilter::Up: return static_cast<std::uint8_t>(b);
        case RowFilter::Average: return static_cast<std::uint8_t>((a + b) / 2);
        case RowFilter::Paeth: {
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
        }
    }
    return 0;
}

Bytes noisy_row(std::size_t length, unsigned seed) {
    Bytes row(length);
    for (std::size_t i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        row[i] = static_cast<std::uint8_t>(seed >> 23);
    }
    return row;
}

/// Bytes from the ends and the middle of the range only: Paeth's three distances tie
/// often, and sums and differences reach their extremes.
Bytes coarse_row(std::size_t length, unsigned seed) {
    static constexpr std::uint8_t kValues[] = {0, 1, 127, 128, 254, 255};
    Bytes row = noisy_row(length, seed);
    for (std::uint8_t& b : row) b = kValues[b % 6];
    return row;
}

// Every filter, with and without an upper row, for strides of 1 to 8 bytes a pixel and
// rows shorter than, as long as and longer than one pixel, and long enough for whole
// blocks of 16 bytes and a tail: the bytes the standard gives, and unfiltering gives the
// row back.
TEST(RowFilters, MatchTheStandardAtEveryEdge) {
    for (std::uint8_t f = 0; f <= 4; ++f) {
        const auto filter = static_cast<RowFilter>(f);
        for (std::size_t stride : {1, 2, 3, 4, 6, 8}) {
            for (std::size_t length : {std::size_t{1}, stride, stride + 1, 5 * stride + 3, stride + 16, 16 * stride + 37}) {
                for (auto [kind, make] : {std::pair{"noisy", &noisy_row}, std::pair{"coarse", &coarse_row}}) {
                    for (bool has_prev : {false, true}) {
                        SCOPED_TRACE(testing::Message() << "filter " << int(f) << " stride " << stride << " length "
                                                        << length << " " << kind << (has_prev ? " with" : " without")
                                                        << " upper row");
                        const Bytes row = make(length, 7 + f);
                        const Bytes prev = make(length, 99 + f);
                        const Bytes* upper = has_prev ? &prev : nullptr;
                        Bytes expected(length);
                        for (std::size_t i = 0; i < length; ++i)
                            expected[i] = static_cast<std::uint8_t>(row[i] - textbook_prediction(filter, row, upper, i, stride));
                        Bytes out(length);
                        filter_row(filter, row.data(), has_prev ? prev.data() : nullptr, length, stride, out.data());
                        EXPECT_EQ(out, expected);
                        unfilter_row(filter, out.data(), has_prev ? prev.data() : nullptr, length, stride);
                        EXPECT_EQ(out, row);
                    }
                }
            }
        }
    }
}

PngImage grey_image(std::uint32_t width, std::uint32_t height, std::uint8_t (*value)(std::uint32_t, std::uint32_t)) {
    PngImage image;
    image.width = width;
    image.height = height;
    image.colour_type = ColourType::Grey;
    image.bit_depth = 8;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) image.data.push_back(value(x, y));
    return image;
}

struct RepeatCase {
    const char* name;
    std::uint8_t (*value)(std::uint32_t, std::uint32_t);
};

class RepeatedTrials : public ::testing::TestWithParam<RepeatCase> {};

/// The image as palette indices, with a grey palette: the same rows, another colour type.
PngImage as_palette(PngImage image) {
    image.colour_type = ColourType::Palette;
    for (int i = 0; i < 256; ++i) image.palette.push_back({std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 255});
    return image;
}

/// The same bytes in rows of another length: other rows, so no repeat.
PngImage rewrapped(PngImage image) {
    std::swap(image.width, image.height);
    return image;
}

// Trials that repeat another's filtered bytes are skipped, within a candidate and across
// candidates with the same rows (here a palette copy of the first); the winner and its
// stream must be what compressing every trial gives, whether ranked quickly or not, on
// any threads.
TEST_P(RepeatedTrials, ChangeNothingWhenSkipped) {
    const PngImage first = grey_image(61, 23, GetParam().value);
    const std::vector<PngImage> candidates = {first,
                                              grey_image(61, 23, [](std::uint32_t x, std::uint32_t y) {
                                                  return static_cast<std::uint8_t>((x * 7 + y * 3) % 251);
                                              }),
                                              as_palette(first), rewrapped(first)};
    std::vector<Trial> trials;
    for (std::size_t c = 0; c < candidates.size(); ++c)
        for (FilterStrategy s : {FilterStrategy::None, FilterStrategy::Sub, FilterStrategy::Entropy, FilterStrategy::Bigrams})
            trials.push_back({c, s});
    for (bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast" : "final level only");
        std::optional<TrialResult> reference;
        for (std::size_t threads : {1, 8}) {
            tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
            for (bool skip : {false, true}) {
                auto result = evaluate_trials(candidates, trials, fast, 7, 11, skip);
                ASSERT_TRUE(result);
                if (!reference) reference = *result;
                EXPECT_EQ(result->trial, reference->trial);
                EXPECT_EQ(result->zlib, reference->zlib);
            }
        }
    }
}

// The repeats found are the real ones: the palette copy repeats the first candidate trial
// for trial, the same bytes in other rows repeat nothing of it, and nothing is skipped
// when skipping is off.
TEST(TrialRepeats, CandidatesRepeatOnlyWithTheSameRows) {
    const PngImage noise = grey_image(61, 23, [](std::uint32_t x, std::uint32_t y) {
        return static_cast<std::uint8_t>((x * 2654435761u ^ y * 40503u) >> 13);
    });
    const std::vector<PngImage> candidates = {noise, rewrapped(noise), as_palette(noise)};
    const std::vector<FilterStrategy> strategies = {FilterStrategy::None, FilterStrategy::Sub, FilterStrategy::Entropy,
                                                    FilterStrategy::Bigrams};
    std::vector<Trial> trials;
    for (std::size_t c = 0; c < candidates.size(); ++c)
        for (FilterStrategy s : strategies) trials.push_back({c, s});
    for (bool skip : {true, false}) {
        SCOPED_TRACE(skip ? "skipping" : "not skipping");
        auto ranking = rank_trials(candidates, trials, true, 7, 11, skip);
        ASSERT_TRUE(ranking);
        for (std::size_t k = 0; k < strategies.size(); ++k) {
            const std::size_t rewrapped_trial = strategies.size() + k, copy_trial = 2 * strategies.size() + k;
            EXPECT_EQ(trials[ranking->same_as[rewrapped_trial]].candidate, 1u);
            EXPECT_EQ(ranking->same_as[copy_trial], skip ? ranking->same_as[k] : copy_trial);
            EXPECT_EQ(ranking->sizes[copy_trial], ranking->sizes[k]);
            EXPECT_EQ(ranking->choices[copy_trial], ranking->choices[k]);
        }
    }
}

// Flat rows: every strategy but Sub picks None, so the first candidate's trials repeat and
// the best two at the quick level are an original and its repeat.
INSTANTIATE_TEST_SUITE_P(
    Images, RepeatedTrials,
    ::testing::Values(RepeatCase{"flat", [](std::uint32_t, std::uint32_t) { return std::uint8_t{77}; }},
                      RepeatCase{"flat_bands", [](std::uint32_t, std::uint32_t y) { return static_cast<std::uint8_t>(y / 4 * 40); }},
                      RepeatCase{"noise",
                                 [](std::uint32_t x, std::uint32_t y) {
                                     return static_cast<std::uint8_t>((x * 2654435761u ^ y * 40503u) >> 13);
                                 }}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(RowFilterChoice, FlatRowsRepeatTheUnfilteredTrial) {
    // The precondition of the skip: on flat rows the per-row heuristics choose None.
    const PngImage flat = grey_image(9, 5, [](std::uint32_t, std::uint32_t) { return std::uint8_t{200}; });
    const auto none = choose_row_filters(flat, FilterStrategy::None);
    EXPECT_EQ(choose_row_filters(flat, FilterStrategy::Entropy), none);
    EXPECT_EQ(choose_row_filters(flat, FilterStrategy::Bigrams), none);
    EXPECT_EQ(choose_row_filters(flat, FilterStrategy::Sub), std::vector<RowFilter>(5, RowFilter::Sub));
    EXPECT_EQ(filter_image(flat, none), filter_image(flat, FilterStrategy::Entropy));
}

PngImage make_image(std::uint32_t width, std::uint32_t height, ColourType type,
                    std::uint8_t (*value)(std::uint32_t x, std::uint32_t y, std::uint32_t c)) {
    PngImage image;
    image.width = width;
    image.height = height;
    image.colour_type = type;
    image.bit_depth = 8;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (std::uint32_t c = 0; c < image.channels(); ++c) image.data.push_back(value(x, y, c));
    return image;
}

struct ChoiceCase {
    const char* name;
    PngImage image;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class RowFilterHeuristics : public ::testing::TestWithParam<ChoiceCase> {};

/// Each heuristic's choices by its definition, scored on textbook-filtered rows: least
/// Shannon bits or fewest distinct byte pairs, ties to the lower filter; and how many rows
/// tie for the best after a row that chose a higher filter.
struct ReferenceChoices {
    std::vector<RowFilter> entropy, bigrams;
    std::size_t ties_after_higher = 0;
};

ReferenceChoices reference_choices(const PngImage& image) {
    auto shannon = [](const Bytes& bytes) {
        std::uint32_t counts[256] = {};
        for (std::uint8_t b : bytes) ++counts[b];
        double bits = 0;
        for (std::uint32_t c : counts)
            if (c) bits -= c * std::log2(static_cast<double>(c) / static_cast<double>(bytes.size()));
        return bits;
    };
    auto bigrams = [](const Bytes& bytes) {
        std::set<std::pair<int, int>> pairs;
        for (std::size_t i = 1; i < bytes.size(); ++i) pairs.insert({bytes[i - 1], bytes[i]});
        return static_cast<double>(pairs.size());
    };
    ReferenceChoices out;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const Bytes row(image.row(y), image.row(y) + image.row_bytes());
        const Bytes prev = y > 0 ? Bytes(image.row(y - 1), image.row(y - 1) + image.row_bytes()) : Bytes{};
        std::array<double, 5> entropy{}, pairs{};
        for (std::uint8_t f = 0; f <= 4; ++f) {
            Bytes filtered(row.size());
            for (std::size_t i = 0; i < row.size(); ++i)
                filtered[i] = static_cast<std::uint8_t>(row[i] - textbook_prediction(static_cast<RowFilter>(f), row,
                                                                                      y > 0 ? &prev : nullptr, i,
                                                                                      image.filter_stride()));
            entropy[f] = shannon(filtered);
            pairs[f] = bigrams(filtered);
        }
        for (auto [scores, picks] : {std::pair{&entropy, &out.entropy}, std::pair{&pairs, &out.bigrams}}) {
            const auto pick = static_cast<std::uint8_t>(std::min_element(scores->begin(), scores->end()) - scores->begin());
            const bool tied = std::count(scores->begin(), scores->end(), (*scores)[pick]) > 1;
            if (tied && !picks->empty() && static_cast<std::uint8_t>(picks->back()) > pick) ++out.ties_after_higher;
            picks->push_back(static_cast<RowFilter>(pick));
        }
    }
    return out;
}

// Each heuristic against its definition. Bands of rows that favour different filters, over
// more rows than one worker's share, on one thread and on eight, asked for one strategy
// and for all four at once. Scores stop early and the row above's filter is scored first,
// so the fixtures hold rows long enough to stop in, and rows whose best scores tie where
// the row above chose the higher filter.
TEST_P(RowFilterHeuristics, HeuristicsPickTheBestScoringFilterOfEveryRow) {
    const PngImage& image = GetParam().image;
    const ReferenceChoices reference = reference_choices(image);
    const std::vector<RowFilter>& expected_entropy = reference.entropy;
    const std::vector<RowFilter>& expected_bigrams = reference.bigrams;
    ASSERT_GE(std::set<RowFilter>(expected_entropy.begin(), expected_entropy.end()).size(), 2u)
        << "the fixture must make rows choose differently";
    ASSERT_GE(std::set<RowFilter>(expected_bigrams.begin(), expected_bigrams.end()).size(), 2u);
    ASSERT_GT(reference.ties_after_higher, 0u) << "the fixture must hold ties after a row that chose a higher filter";

    const std::vector<FilterStrategy> all = {FilterStrategy::Entropy, FilterStrategy::None, FilterStrategy::Bigrams,
                                             FilterStrategy::Sub};
    for (std::size_t threads : {1, 8}) {
        SCOPED_TRACE(threads);
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        EXPECT_EQ(choose_row_filters(image, FilterStrategy::Entropy), expected_entropy);
        EXPECT_EQ(choose_row_filters(image, FilterStrategy::Bigrams), expected_bigrams);
        const auto together = choose_row_filters(image, all);
        ASSERT_EQ(together.size(), 4u);
        EXPECT_EQ(together[0], expected_entropy);
        EXPECT_EQ(together[1], std::vector<RowFilter>(image.height, RowFilter::None));
        EXPECT_EQ(together[2], expected_bigrams);
        EXPECT_EQ(together[3], std::vector<RowFilter>(image.height, RowFilter::Sub));
    }
}

std::uint8_t banded(std::uint32_t x, std::uint32_t y, std::uint32_t c) {
    switch ((y / 5) % 5) {
        case 0: return static_cast<std::uint8_t>(x * 9 + c * 50);                    // Sub
        case 1: return static_cast<std::uint8_t>(y * 11 + (x * 7919 % 13) + c);       // Up
        case 2: return static_cast<std::uint8_t>(x * 5 + y * 3 + c * 7);              // Paeth, Average
        case 3: return static_cast<std::uint8_t>(y % 2 ? 0 : 255 * ((x / 3 + c) % 2));  // flat rows: ties
        default: return static_cast<std::uint8_t>((x * 2654435761u ^ y * 40503u ^ c * 977u) >> 13);
    }
}

// Rows of more than 64 KiB, where a byte value can occur more often than the entropy
// terms kept: a flat row (one value 70,000 times), a ramp and noise.
TEST(RowFilterHeuristicsWide, RowsLongerThanTheKeptTermsScoreAlike) {
    const PngImage image = make_image(70000, 3, ColourType::Grey, [](std::uint32_t x, std::uint32_t y, std::uint32_t) {
        if (y == 0) return std::uint8_t{9};
        if (y == 1) return static_cast<std::uint8_t>(x / 300);
        return static_cast<std::uint8_t>((x * 2654435761u) >> 13);
    });
    const ReferenceChoices reference = reference_choices(image);
    EXPECT_EQ(choose_row_filters(image, FilterStrategy::Entropy), reference.entropy);
    EXPECT_EQ(choose_row_filters(image, FilterStrategy::Bigrams), reference.bigrams);
}

INSTANTIATE_TEST_SUITE_P(
    Images, RowFilterHeuristics,
    ::testing::Values(ChoiceCase{"grey_29x53", make_image(29, 53, ColourType::Grey, &banded)},
                      ChoiceCase{"rgb_300x60", make_image(300, 60, ColourType::Rgb, &banded)}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace engine::png
