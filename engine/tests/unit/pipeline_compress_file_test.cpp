/*
 * Exercises compress_file from end to end on real temporary folders, covering the order in which
 * it fails and creates things. Covered are a refused file name, a missing input with nothing
 * created, an unsupported extension after the mirrored folder is made, and a blocked output
 * folder. An OutputGuard refuses outputs or temporaries that are a second name of an input. Other
 * tests check identical PNG output at different thread counts, and that a decode failure under
 * JPEG output becomes the file's error with no output left.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <tbb/global_control.h>

#include "cli_support.hpp"
#include "fixtures.hpp"
#include "pipeline/compress_file.hpp"
#include "pipeline/file_system.hpp"
#include "pipeline/output_guard.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Only the output folder and format are set; every other option keeps its CompressArgs default.
CompressArgs args_for(const fs::path& output, OutputFormat format) {
    CompressArgs args;
    args.output = output;
    args.format = format;
    return args;
}

TEST(CompressFile, InputWithoutAFileNameIsRefused) {
    test::TempDir dir;
    fs::create_directories(dir / "in" / "sub");
    // The path ends in "..", so it has no file name to build an output name from.
    const auto result = compress_file((dir / "in" / "sub").native() + "/..", dir / "in", args_for(dir / "out", OutputFormat::Webp));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "Invalid file name");
}

TEST(CompressFile, MissingInputGivesTheSystemText) {
    test::TempDir dir;
    const auto result = compress_file(dir / "gone.png", dir.path(), args_for(dir / "out", OutputFormat::Webp));
    ASSERT_FALSE(result.has_value());
    // The error text is the system's own ENOENT message.
    EXPECT_EQ(result.error().message, system_error_text(ENOENT));
    EXPECT_FALSE(fs::exists(dir / "out"));  // nothing is made before the size is known
}

TEST(CompressFile, UnsupportedExtensionUnderAutoFailsAfterItsFolderIsMade) {
    test::TempDir dir;
    fs::create_directories(dir / "in" / "sub");
    // The file holds PNG bytes, yet the ".gif" extension alone makes it unsupported under Auto.
    test::write_file(dir / "in" / "sub" / "a.gif", test::png_bytes(test::gradient(4, 4, PixelLayout::Rgb8)));
    const fs::path input = dir / "in" / "sub" / "a.gif";
    const auto result = compress_file(input, dir / "in", args_for(dir / "out", OutputFormat::Auto));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "Unsupported image format for file: " + input.native());
    // The sub folder is mirrored from the input's place below the "in" root before the format is
    // refused, so it exists but stays empty.
    EXPECT_TRUE(fs::is_directory(dir / "out" / "sub"));
    EXPECT_TRUE(test::files_below(dir / "out").empty());
}

TEST(CompressFile, OutputFolderThatCannotBeMadeGivesTheSystemText) {
    test::TempDir dir;
    fs::create_directories(dir / "in" / "sub");
    test::write_file(dir / "in" / "sub" / "a.jpg", test::jpeg_bytes(test::gradient(4, 4, PixelLayout::Rgb8)));
    // "out" is a regular file, so making a folder below it fails with ENOTDIR.
    test::write_file(dir / "out", {1});
    const auto result = compress_file(dir / "in" / "sub" / "a.jpg", dir / "in", args_for(dir / "out", OutputFormat::Auto));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, system_error_text(ENOTDIR));
}

TEST(CompressFile, WithAGuardAnOutputOrTemporaryThatIsAnInputIsRefused) {
    test::TempDir dir;
    fs::create_directories(dir / "in");
    const test::Bytes original = test::jpeg_bytes(test::gradient(8, 8, PixelLayout::Rgb8));
    test::write_file(dir / "in" / "a.jpg", original);
    test::write_file(dir / "in" / "b.jpg", original);
    fs::create_directories(dir / "out");
    // The temporary name of out/b.jpg is a second name of in/b.jpg: writing it would empty the input.
    fs::create_hard_link(dir / "in" / "b.jpg", dir / "out" / ".b.jpg.tmp");
    OutputGuard guard({dir / "in" / "a.jpg", dir / "in" / "b.jpg"});
    // The hard link shares the input's file, so the guard treats the temporary name as an input
    // even though its path differs.
    EXPECT_TRUE(guard.is_input(dir / "out" / ".b.jpg.tmp"));
    EXPECT_FALSE(guard.is_input(dir / "out"));

    // Writing to the input folder under Auto would make in/a.jpg, the input itself.
    auto same = compress_file(dir / "in" / "a.jpg", dir / "in", args_for(dir / "in", OutputFormat::Auto), &guard);
    ASSERT_FALSE(same.has_value());
    EXPECT_EQ(same.error().message, "Output would overwrite an input file: " + (dir / "in" / "a.jpg").native());
    auto through_temporary = compress_file(dir / "in" / "b.jpg", dir / "in", args_for(dir / "out", OutputFormat::Auto), &guard);
    ASSERT_FALSE(through_temporary.has_value());
    // The error names the final output path, even though the clash is through its temporary name.
    EXPECT_EQ(through_temporary.error().message,
              "Output would overwrite an input file: " + (dir / "out" / "b.jpg").native());
    EXPECT_EQ(test::read_file(dir / "in" / "a.jpg"), original);
    EXPECT_EQ(test::read_file(dir / "in" / "b.jpg"), original);

    // Without the hazard the same guard lets the file through.
    auto fine = compress_file(dir / "in" / "a.jpg", dir / "in", args_for(dir / "out", OutputFormat::Webp), &guard);
    ASSERT_TRUE(fine.has_value()) << fine.error().message;
    EXPECT_EQ(fine->file, "a.webp");
    EXPECT_EQ(fine->original_bytes, original.size());
    EXPECT_EQ(fine->compressed_bytes, fs::file_size(dir / "out" / "a.webp"));
}

TEST(CompressFile, PngOutputAndReportAreTheSameOnOneThreadAndEight) {
    test::TempDir dir;
    fs::create_directories(dir / "in");
    test::write_file(dir / "in" / "a.png", test::png_bytes(test::gradient(90, 70, PixelLayout::Rgba8)));
    std::vector<std::pair<FileResult, test::Bytes>> runs;
    for (std::size_t threads : {1, 8}) {
        // The global_control caps TBB parallelism only while it lives, here one loop iteration,
        // and each run writes to its own folder.
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        const fs::path out = dir / ("out" + std::to_string(threads));
        auto result = compress_file(dir / "in" / "a.png", dir / "in", args_for(out, OutputFormat::Png));
        ASSERT_TRUE(result.has_value()) << result.error().message;
        runs.emplace_back(*result, test::read_file(out / "a.png"));
    }
    // FileResult is compared whole, so the report must match as well as the bytes.
    EXPECT_EQ(runs[0].first, runs[1].first);
    EXPECT_EQ(runs[0].second, runs[1].second);
}

TEST(CompressFile, JpegFromAnUndecodableAlphaFormatFailsWithTheDecodeError) {
    // The transparency test reads the one decode; its failure is the file's failure.
    test::TempDir dir;
    fs::create_directories(dir / "in");
    const test::Bytes png = test::png_bytes(test::gradient(16, 16, PixelLayout::Rgba8));
    // Only the first half of the PNG is kept, so decoding fails partway.
    test::write_file(dir / "in" / "cut.png", test::Bytes(png.begin(), png.begin() + static_cast<long>(png.size() / 2)));
    const auto result = compress_file(dir / "in" / "cut.png", dir / "in", args_for(dir / "out", OutputFormat::Jpeg));
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().message.starts_with("Format error decoding image: ")) << result.error().message;
    // The failed file leaves no output behind.
    EXPECT_TRUE(test::files_below(dir / "out").empty());
}

}  // namespace
}  // namespace engine
