// Inputs of one run that map to one output: the first in list order keeps it.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli_support.hpp"
#include "fixtures.hpp"
#include "run/compress_files_parallel.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Earlier = std::vector<std::optional<std::size_t>>;

// One table row: each input is a path below "in", and `earlier` holds, per input in list order,
// the index of the first earlier input with the same output path, or nullopt when this input is
// the first to have it.
struct CollisionCase {
    const char* name;
    OutputFormat format;
    std::vector<std::string> inputs;  ///< below the base folder "in"
    Earlier earlier;
};

// Lets gtest print a failing row by its name instead of by its raw fields.
void PrintTo(const CollisionCase& c, std::ostream* os) { *os << c.name; }

class OutputCollisions : public testing::TestWithParam<CollisionCase> {};

// Every input is joined under "in" and "in" is passed as the base folder, so each output path is
// taken relative to that base inside "out".
TEST_P(OutputCollisions, NameTheFirstInputThatHasTheOutput) {
    std::vector<fs::path> files;
    for (const auto& name : GetParam().inputs) files.push_back(fs::path("in") / name);
    CompressArgs args;
    args.output = "out";
    args.format = GetParam().format;
    EXPECT_EQ(find_output_collisions(files, "in", args), GetParam().earlier);
}

// Tracing the first row with WebP: x.png becomes x.webp (first), x.jpg becomes x.webp (same as 0),
// y.png becomes y.webp (first), and x.webp stays x.webp (same as 0).
INSTANTIATE_TEST_SUITE_P(
    Table, OutputCollisions,
    testing::Values(
        CollisionCase{"one_stem_three_formats", OutputFormat::Webp, {"x.png", "x.jpg", "y.png", "x.webp"},
                      {std::nullopt, 0, std::nullopt, 0}},
        CollisionCase{"auto_keeps_names_apart", OutputFormat::Auto, {"x.png", "x.jpg", "x.webp"},
                      {std::nullopt, std::nullopt, std::nullopt}},
        CollisionCase{"same_stem_in_other_folders", OutputFormat::Png, {"a/x.jpg", "b/x.jpg", "a/x.webp"},
                      {std::nullopt, std::nullopt, 0}},
        // Bytes that are not UTF-8 both become U+FFFD in the output name.
        CollisionCase{"names_that_differ_in_bytes_that_are_not_utf8", OutputFormat::Jpeg,
                      {"x\xff.png", "x\xfe.png", "x\xef\xbf\xbd.webp"}, {std::nullopt, 0, 0}},
        CollisionCase{"jpeg_and_jpg", OutputFormat::Jpeg, {"p.jpeg", "p.jpg"}, {std::nullopt, 0}}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(OutputCollisions, LaterInputFailsWithoutTouchingTheFirstOnesOutput) {
    test::TempDir dir;
    fs::create_directories(dir / "in");
    const DecodedImage picture = test::gradient(40, 30, PixelLayout::Rgb8);
    test::write_file(dir / "in" / "x.png", test::png_bytes(picture));
    test::write_file(dir / "in" / "x.jpg", test::jpeg_bytes(picture));
    CompressArgs args;
    args.output = dir / "out";
    args.format = OutputFormat::Webp;
    args.quality = 80;
    fs::create_directories(args.output);
    testing::internal::CaptureStderr();
    // The list order here is the reverse of name order, so the result shows that list order
    // decides which input keeps the output.
    const auto slots = compress_files_parallel({dir / "in" / "x.jpg", dir / "in" / "x.png"}, dir / "in", args);
    const std::string printed = testing::internal::GetCapturedStderr();
    ASSERT_EQ(slots.size(), 2u);
    ASSERT_TRUE(slots[0].has_value());
    EXPECT_FALSE(slots[1].has_value());
    EXPECT_EQ(printed, "Error processing " + (dir / "in" / "x.png").native() + ": Output " +
                           (dir / "out" / "x.webp").native() + " is already the output of " +
                           (dir / "in" / "x.jpg").native() + "\n");
    // The size on disk equals the first slot's compressed_bytes, which shows the later input left
    // the written output alone.
    EXPECT_EQ(fs::file_size(dir / "out" / "x.webp"), slots[0]->compressed_bytes);
}

}  // namespace
}  // namespace engine
