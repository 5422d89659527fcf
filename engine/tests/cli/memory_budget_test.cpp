// The run's memory budget on the real binary under an address-space cap: files that each
// fit alone but not together all get their turn, and one that cannot fit even alone fails
// with its own line. Four workers (a thread limit of three), whatever the machine.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_support.hpp"
#include "codec/decode.hpp"
#include "fixtures.hpp"

namespace engine::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = 1ull << 20;

RunOptions capped(std::uint64_t bytes) {
    RunOptions options;
    options.address_space = bytes;
    options.preload = thread_shim();
    options.environment = {"ENGINE_THREAD_LIMIT=3"};
    options.timeout = std::chrono::seconds(120);
    return options;
}

class MemoryBudget : public testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "the sanitizer's runtime needs terabytes of address space";
#endif
    }
};

TEST_F(MemoryBudget, FilesThatFitAloneButNotTogetherAllSucceedUnderACap) {
    TempDir dir;
    fs::create_directories(dir / "in");
    // About 80 MB each to JPEG: one at a time fits under 300 MB, four at once do not.
    for (int i = 0; i < 6; ++i)
        write_file(dir / "in" / ("f" + std::to_string(i) + ".png"),
                   png_bytes(solid(3000, 3000, PixelLayout::Rgb8, {static_cast<std::uint8_t>(40 * i), 100, 50, 255})));
    const EngineRun run = run_engine({"compress", "-i", dir / "in", "-o", dir / "out", "-f", "jpeg"}, capped(300 * kMiB));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.report()["success"], 6) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(decode_image(dir / "out" / ("f" + std::to_string(i) + ".jpg"))) << i;
}

// A grey ramp with a fine texture, few colours to a block: what the AV1 encoder takes for
// screen content, for which it builds block hash tables of the whole frame.
DecodedImage textured_ramp(std::uint32_t width, std::uint32_t height) {
    DecodedImage image = solid(width, height, PixelLayout::Rgb8, {0, 0, 0, 255});
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (std::uint32_t c = 0; c < 3; ++c)
                image.pixels[(std::size_t{y} * width + x) * 3 + c] =
                    static_cast<std::uint8_t>((x * 255 / (width - 1)) ^ (x & 3) ^ (c * 40));
    return image;
}

// The AV1 encoder pads a frame to whole superblocks and gives each frame buffer a border:
// a thin strip takes far more than its pixels tell. Four at once under this cap ran out of
// address space while the estimate counted pixels alone.
TEST_F(MemoryBudget, ThinStripsToAvifAllSucceedUnderACap) {
    TempDir dir;
    fs::create_directories(dir / "in");
    const Bytes strip = png_bytes(textured_ramp(16000, 64));
    for (int i = 0; i < 4; ++i) write_file(dir / "in" / ("s" + std::to_string(i) + ".png"), strip);
    const EngineRun run =
        run_engine({"compress", "-i", dir / "in", "-o", dir / "out", "-f", "avif", "-p", "web"}, capped(380 * kMiB));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.report()["success"], 4) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
}

TEST_F(MemoryBudget, AFileThatCannotFitEvenAloneFailsWithItsLine) {
    TempDir dir;
    fs::create_directories(dir / "in");
    write_file(dir / "in" / "huge.png", png_bytes(solid(6000, 6000, PixelLayout::Rgb8, {90, 90, 90, 255})));
    write_file(dir / "in" / "small.png", png_bytes(gradient(300, 200, PixelLayout::Rgb8)));
    const EngineRun run = run_engine({"compress", "-i", dir / "in", "-o", dir / "out", "-f", "jpeg"}, capped(300 * kMiB));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.report()["success"], 1);
    ASSERT_EQ(run.err_lines().size(), 1u) << run.err;
    const std::string line = run.err_lines()[0];
    const std::string start = "Error processing " + (dir / "in" / "huge.png").native() + ": Image of 6000x6000 pixels needs about ";
    EXPECT_TRUE(line.starts_with(start)) << line;
    EXPECT_TRUE(line.ends_with(" MiB of memory this run can use")) << line;
    EXPECT_FALSE(fs::exists(dir / "out" / "huge.jpg"));
}

}  // namespace
}  // namespace engine::test
