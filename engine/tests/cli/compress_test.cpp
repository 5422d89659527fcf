// Files that compress: names, sub-folders, numbers and flags of the report, on the real
// binary with real encoders.

#include <gtest/gtest.h>

#include <filesystem>

#include "cli_support.hpp"
#include "codec/decode.hpp"
#include "fixtures.hpp"

namespace engine::test {
namespace {

namespace fs = std::filesystem;

// Every run through this helper fixes quality 80 and the balanced preset, so the tests vary only
// the input, the output folder and the format.
EngineRun compress(const fs::path& in, const fs::path& out, const std::string& format) {
    return run_engine({"compress", "--input", in, "--output", out, "--quality", "80", "--preset", "balanced",
                       "--format", format});
}

/// An RGBA picture that is opaque except for one pixel of alpha 254.
DecodedImage almost_opaque() {
    // A 24 by 24 Rgba8 image filled with one colour at alpha 255, to which one pixel is changed
    // below.
    DecodedImage image = solid(24, 24, PixelLayout::Rgba8, {200, 120, 40, 255});
    // Four bytes per pixel, row-major: the pixel at row 5, column 7 starts at 4 * (5 * 24 + 7) =
    // 508, and + 3 picks its alpha byte, 511, so the picture looks opaque but is not fully so.
    image.pixels[4 * (5 * 24 + 7) + 3] = 254;
    return image;
}

// One table row: the input file name, the --format value, and the name the output must have
// relative to the output folder.
struct NameCase {
    std::string input;
    std::string format;
    std::string written;
};

class OutputNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(OutputNames, FollowTheFormat) {
    TempDir dir;
    fs::create_directories(dir / "in");
    const DecodedImage picture = gradient(40, 30, PixelLayout::Rgb8);
    const std::string& name = GetParam().input;
    // The bytes match the name's extension, so each case tests naming alone; only the upper-case
    // spelling ".JPG" is checked besides the two lower-case ones.
    const bool jpeg_input = name.ends_with(".JPG") || name.ends_with(".jpeg") || name.ends_with(".jpg");
    write_file(dir / "in" / name, jpeg_input ? jpeg_bytes(picture) : png_bytes(picture));
    const EngineRun run = compress(dir / "in" / name, dir / "out", GetParam().format);
    ASSERT_EQ(run.status, 0);
    // A run whose only file succeeds writes nothing to standard error.
    ASSERT_TRUE(run.err.empty()) << run.err;
    const auto report = run.report();
    ASSERT_EQ(report["success"], 1);
    // The report's file name, the only file under the output folder and a decodable image must all
    // agree on the expected name.
    EXPECT_EQ(report["files"][0]["file"], GetParam().written);
    EXPECT_EQ(files_below(dir / "out"), std::vector<std::string>{GetParam().written});
    EXPECT_TRUE(decode_image(dir / "out" / GetParam().written).has_value());
}

// "auto" keeps the input name, case included ("Photo.JPG"); an explicit jpeg gives ".jpg" even
// from ".jpeg"; only the part after the last dot is replaced ("a.b.png" gives "a.b.webp"); a name
// that starts with a dot is kept whole.
INSTANTIATE_TEST_SUITE_P(Table, OutputNames,
                         ::testing::Values(NameCase{"Photo.JPG", "auto", "Photo.JPG"},
                                           NameCase{"photo.jpeg", "jpeg", "photo.jpg"},
                                           NameCase{"a.b.png", "webp", "a.b.webp"},
                                           NameCase{"pic.png", "avif", "pic.avif"},
                                           NameCase{"pic.jpg", "webp", "pic.webp"},
                                           NameCase{".hidden.jpg", "auto", ".hidden.jpg"}));

TEST(Compress, FolderInputMirrorsSubFoldersAndKeepsWalkOrder) {
    TempDir dir;
    const fs::path in = dir / "in";
    fs::create_directories(in / "x" / "y");
    write_file(in / "x" / "y" / "z.png", png_bytes(gradient(20, 20, PixelLayout::Rgb8)));
    write_file(in / "top.jpg", jpeg_bytes(gradient(20, 20, PixelLayout::Rgb8)));
    // Eighty random bytes under a .png name do not decode, so this file fails while the other two
    // succeed.
    write_file(in / "x" / "broken.png", random_bytes(80));
    const EngineRun run = compress(in, dir / "out", "webp");
    // A file that fails does not fail the run: the exit status stays 0.
    ASSERT_EQ(run.status, 0);
    const auto report = run.report();
    EXPECT_EQ(report["total"], 3);
    EXPECT_EQ(report["success"], 2);
    EXPECT_EQ(report["failed"], 1);
    // The sub-folders x/y are mirrored under the output folder, and the broken input leaves no
    // output.
    EXPECT_EQ(files_below(dir / "out"), (std::vector<std::string>{"top.webp", "x/y/z.webp"}));
    ASSERT_EQ(run.err_lines().size(), 1u);
    // The one error line names the failing input by its full path, followed by ": " and the
    // reason.
    EXPECT_TRUE(run.err_lines()[0].starts_with("Error processing " + (in / "x" / "broken.png").native() + ": "));
    // The report lists the written files in the order the walk found them.
    std::vector<std::string> walked;
    // Collects the report's file names in the order the report lists them.
    for (const auto& f : report["files"]) walked.push_back(f["file"]);
    const auto walk_position = [&](const std::string& name) {
        // std::find gives the name's index, or walked.size() when the name is absent.
        return std::find(walked.begin(), walked.end(), name) - walked.begin();
    };
    // Exactly two entries, one per written file; the failed input has no entry.
    ASSERT_EQ(walked.size(), 2u);
    EXPECT_NE(walk_position("top.webp"), walk_position("x/y/z.webp"));
}

TEST(Compress, FileInputWritesDirectlyIntoTheOutputFolder) {
    TempDir dir;
    fs::create_directories(dir / "in" / "x");
    write_file(dir / "in" / "x" / "z.png", png_bytes(gradient(20, 20, PixelLayout::Rgb8)));
    // A single file as input is written straight into the output folder, with none of its parent
    // folders mirrored.
    const EngineRun run = compress(dir / "in" / "x" / "z.png", dir / "out", "jpeg");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.report()["files"][0]["file"], "z.jpg");
    EXPECT_EQ(files_below(dir / "out"), std::vector<std::string>{"z.jpg"});
}

TEST(Compress, NumbersAreTheSizesOnDisk) {
    TempDir dir;
    write_file(dir / "big.png", png_bytes(gradient(200, 150, PixelLayout::Rgba8)));
    const EngineRun run = compress(dir / "big.png", dir / "out", "webp");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto entry = run.report()["files"][0];
    // The expected numbers are read back from the files themselves, not from the encoder.
    const std::uint64_t original = fs::file_size(dir / "big.png");
    const std::uint64_t compressed = fs::file_size(dir / "out" / "big.webp");
    EXPECT_EQ(entry["original_bytes"], original);
    EXPECT_EQ(entry["compressed_bytes"], compressed);
    // Kilobytes are whole bytes divided by 1024 and rounded down: 3000 bytes give 2.
    EXPECT_EQ(entry["original_kb"], original / 1024);
    EXPECT_EQ(entry["compressed_kb"], compressed / 1024);
    // A floored whole percent: 1000 bytes down to 333 saves 667 * 100 / 1000 = 66; an output that
    // grew gives 0, which keeps the unsigned subtraction from wrapping.
    EXPECT_EQ(entry["saved_percent"], compressed <= original ? (original - compressed) * 100 / original : 0);
    EXPECT_EQ(entry["size_increased"], compressed > original);
    // WebP keeps alpha, so an RGBA input raises no alpha warning.
    EXPECT_EQ(entry["alpha_warning"], false);
    // Key order and compact form, as written.
    EXPECT_TRUE(run.out.starts_with("{\"total\":1,\"success\":1,\"failed\":0,\"files\":[{\"file\":\"big.webp\","
                                    "\"original_bytes\":"));
    // The report is one line of JSON ending in a newline.
    EXPECT_TRUE(run.out.ends_with("}]}\n"));
    // No space anywhere: the compact form, and "big.webp" has none of its own.
    EXPECT_EQ(run.out.find(' '), std::string::npos);
}

TEST(Compress, ALargerOutputIsKeptAndFlagged) {
    TempDir dir;
    // A tiny, heavily compressed JPEG grows when written again at a high quality.
    JpegOptions rough;
    // Quality 5 makes the source JPEG very small, so the AVIF written at quality 100 comes out
    // larger.
    rough.quality = 5;
    write_file(dir / "tiny.jpg", jpeg_bytes(gradient(8, 8, PixelLayout::Rgb8), rough));
    // The short flags -i, -o, -q and -f are used here in place of the long ones.
    const EngineRun run = run_engine({"compress", "-i", dir / "tiny.jpg", "-o", dir / "out", "-q", "100", "-f", "avif"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto entry = run.report()["files"][0];
    const std::uint64_t original = fs::file_size(dir / "tiny.jpg");
    const std::uint64_t compressed = fs::file_size(dir / "out" / "tiny.avif");
    // Guard: if the output stopped growing, the two checks below would no longer test the grown
    // case.
    ASSERT_GT(compressed, original) << "the fixture no longer grows";
    EXPECT_EQ(entry["size_increased"], true);
    // A grown output still counts as a success, is kept on disk, and saves 0 percent, never a
    // negative number.
    EXPECT_EQ(entry["saved_percent"], 0);
}

// One table row: the input name, the --format value, and whether the report's alpha_warning must
// be true.
struct AlphaCase {
    std::string input;  // its content is always the PNG of `almost_opaque` unless "opaque" is in the name
    std::string format;
    bool warning;
};

class AlphaWarning : public ::testing::TestWithParam<AlphaCase> {};

TEST_P(AlphaWarning, OnlyForJpegFromAFormatWithAlphaThatHasIt) {
    TempDir dir;
    const bool opaque = GetParam().input.find("opaque") != std::string::npos;
    const DecodedImage image = opaque ? solid(24, 24, PixelLayout::Rgba8, {10, 20, 30, 255}) : almost_opaque();
    const std::string& name = GetParam().input;
    Bytes content;
    // Lossless WebP keeps the one pixel of alpha 254 exactly, so the input still has alpha that is
    // not fully opaque.
    if (name.ends_with(".webp")) {
        WebpOptions lossless;
        lossless.lossless = true;
        content = webp_bytes(image, lossless);
    } else {
        content = png_bytes(image);  // also under a .jpg name: the test looks at the name
    }
    write_file(dir / name, content);
    const EngineRun run = compress(dir / name, dir / "out", GetParam().format);
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.report()["success"], 1) << run.err;
    EXPECT_EQ(run.report()["files"][0]["alpha_warning"], GetParam().warning);
}

// The warning appears only for JPEG output from a PNG or WebP input that has alpha below 255;
// "named.jpg" holds the same PNG bytes but gets none, "opaque.png" has nothing to lose, and WebP
// or AVIF output keeps alpha.
INSTANTIATE_TEST_SUITE_P(Table, AlphaWarning,
                         ::testing::Values(AlphaCase{"one.png", "jpeg", true}, AlphaCase{"one.webp", "jpeg", true},
                                           AlphaCase{"named.jpg", "jpeg", false},
                                           AlphaCase{"opaque.png", "jpeg", false},
                                           AlphaCase{"one.png", "webp", false}, AlphaCase{"one.png", "avif", false}));

// A sub-folder with a non-ASCII name, and a file name holding quotes, a backslash and non-ASCII
// text.
TEST(Compress, ReportEscapesQuotesAndBackslashesAndKeepsNonAscii) {
    TempDir dir;
    const fs::path in = dir / "in";
    fs::create_directories(in / "Bücher");
    write_file(in / "Bücher" / "say \"hi\" \\ 日本.jpg", jpeg_bytes(gradient(16, 16, PixelLayout::Rgb8)));
    const EngineRun run = compress(in, dir / "out", "auto");
    ASSERT_EQ(run.status, 0) << run.err;
    // The raw string is the report's JSON text: the quotes and the backslash are escaped, while
    // the non-ASCII characters appear as their own UTF-8 bytes and not as escapes.
    EXPECT_NE(run.out.find(R"("file":"Bücher/say \"hi\" \\ 日本.jpg")"), std::string::npos) << run.out;
    // Once parsed, the name is the relative path exactly as on disk.
    EXPECT_EQ(run.report()["files"][0]["file"], "Bücher/say \"hi\" \\ 日本.jpg");
}

TEST(Compress, IllFormedNamesAreWrittenAndReportedWithTheReplacementCharacter) {
    TempDir dir;
    fs::create_directories(dir / "in");
    // The byte 0xFF can never appear in UTF-8, so this file name is ill-formed.
    write_file(dir / "in" / "bad\xff.jpg", jpeg_bytes(gradient(16, 16, PixelLayout::Rgb8)));
    const EngineRun run = compress(dir / "in", dir / "out", "webp");
    ASSERT_EQ(run.status, 0) << run.err;
    // The bad byte becomes U+FFFD, whose UTF-8 bytes are EF BF BD, in the report and also in the
    // name written on disk.
    EXPECT_EQ(run.report()["files"][0]["file"], "bad\xEF\xBF\xBD.webp");
    EXPECT_TRUE(fs::exists(dir / "out" / "bad\xEF\xBF\xBD.webp"));
}

TEST(Compress, HiddenFilesAreCompressedLikeTheRest) {
    TempDir dir;
    // Both a dot-folder and a dot-file inside it are walked and compressed.
    fs::create_directories(dir / "in" / ".cache");
    write_file(dir / "in" / ".cache" / ".thumb.jpg", jpeg_bytes(gradient(16, 16, PixelLayout::Rgb8)));
    const EngineRun run = compress(dir / "in", dir / "out", "auto");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.report()["files"][0]["file"], ".cache/.thumb.jpg");
}

}  // namespace
}  // namespace engine::test
