// The two-row error buffer must map every pixel exactly as a whole-image buffer does.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include <tbb/global_control.h>

#include "cli_support.hpp"
#include "png/dither.hpp"

namespace engine::png {
namespace {

/// The plain algorithm with a float error buffer for the whole image: the reference.
template <class Nearest>
std::vector<std::uint8_t> whole_image_diffusion(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                std::uint32_t height, std::span<const Rgba> palette, Nearest nearest) {
    const std::size_t pixels = std::size_t{width} * height;
    std::vector<float> error(rgba.begin(), rgba.begin() + static_cast<std::ptrdiff_t>(std::min(rgba.size(), pixels * 4)));
    error.resize(pixels * 4, 0.0f);
    std::vector<std::uint8_t> indices;
    auto spread = [&](std::size_t x, std::size_t y, const int (&err)[4], float weight) {
        float* target = error.data() + (y * width + x) * 4;
        for (int c = 0; c < 4; ++c) target[c] += static_cast<float>(err[c]) * weight;
    };
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            const float* here = error.data() + (y * width + x) * 4;
            Rgba value{};
            for (int c = 0; c < 4; ++c) value[c] = static_cast<std::uint8_t>(std::clamp(here[c], 0.0f, 255.0f));
            const std::uint8_t index = nearest(value);
            indices.push_back(index);
            int err[4];
            for (int c = 0; c < 4; ++c) err[c] = int(value[c]) - int(palette[index][c]);
            const bool right = x + 1 < width, below = y + 1 < height;
            if (right) spread(x + 1, y, err, 7.0f / 16);
            if (below && x > 0) spread(x - 1, y + 1, err, 3.0f / 16);
            if (below) spread(x, y + 1, err, 5.0f / 16);
            if (below && right) spread(x + 1, y + 1, err, 1.0f / 16);
        }
    return indices;
}

struct Size {
    std::uint32_t width, height;
    std::size_t short_by;  ///< bytes missing from the end of the pixel buffer
};

void PrintTo(const Size& s, std::ostream* os) { *os << s.width << "x" << s.height << "-" << s.short_by; }

class TwoRowDiffusion : public testing::TestWithParam<Size> {};

/// The plain search over every entry, ties to the lower index: the reference the faster
/// searches are held to.
auto brute_force_nearest(const std::vector<Rgba>& palette) {
    return [&palette](const Rgba& c) {
        std::uint8_t best = 0;
        int best_distance = 1 << 30;
        for (std::size_t i = 0; i < palette.size(); ++i) {
            int d = 0;
            for (int k = 0; k < 4; ++k) d += (int(c[k]) - int(palette[i][k])) * (int(c[k]) - int(palette[i][k]));
            if (d < best_distance) best_distance = d, best = static_cast<std::uint8_t>(i);
        }
        return best;
    };
}

TEST_P(TwoRowDiffusion, MatchesTheWholeImageBufferToTheBit) {
    const auto [width, height, short_by] = GetParam();
    std::vector<std::uint8_t> rgba = test::random_bytes(std::size_t{width} * height * 4, width * 31 + height);
    rgba.resize(rgba.size() - std::min(short_by, rgba.size()));
    // A coarse palette, so that errors are large and carried far.
    std::vector<Rgba> palette;
    for (int i = 0; i < 16; ++i)
        palette.push_back({static_cast<std::uint8_t>((i & 1) * 255), static_cast<std::uint8_t>((i >> 1 & 1) * 255),
                           static_cast<std::uint8_t>((i >> 2 & 1) * 255), static_cast<std::uint8_t>((i >> 3) * 255)});
    const auto nearest = brute_force_nearest(palette);
    EXPECT_EQ(diffuse_errors(rgba, width, height, palette, nearest),
              whole_image_diffusion(rgba, width, height, palette, nearest));
}

// The wavefront over several workers, as many as the pool has threads or more (a worker
// without a thread of its own must not hold the others up for good), with worker counts
// that do not divide the rows and rows longer than a step of progress.
TEST_P(TwoRowDiffusion, WavefrontOnAnyWorkersMatchesToTheBit) {
    const auto [width, height, short_by] = GetParam();
    std::vector<std::uint8_t> rgba = test::random_bytes(std::size_t{width} * height * 4, width * 17 + height);
    rgba.resize(rgba.size() - std::min(short_by, rgba.size()));
    std::vector<Rgba> palette;
    for (int i = 0; i < 27; ++i)
        palette.push_back({static_cast<std::uint8_t>(i % 3 * 127), static_cast<std::uint8_t>(i / 3 % 3 * 127),
                           static_cast<std::uint8_t>(i / 9 * 127), static_cast<std::uint8_t>(i % 2 ? 255 : 60)});
    const auto nearest = brute_force_nearest(palette);
    const std::vector<std::uint8_t> reference = whole_image_diffusion(rgba, width, height, palette, nearest);
    for (std::size_t threads : {2, 3, 8}) {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        for (std::size_t workers : {2, 3, 7, 8}) {
            const auto make_nearest = [&] { return nearest; };
            EXPECT_EQ(diffuse_errors_parallel(PixelView(rgba), width, height, palette, make_nearest, workers), reference)
                << threads << " threads, " << workers << " workers";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TwoRowDiffusion,
                         testing::Values(Size{1, 1, 0}, Size{1, 17, 0}, Size{23, 1, 0}, Size{2, 2, 0}, Size{37, 29, 0},
                                         Size{64, 48, 0}, Size{16, 16, 100}, Size{101, 61, 0}, Size{15, 23, 40}));

}  // namespace
}  // namespace engine::png
