// Inputs that cannot be compressed: each fails alone with its line, the run goes on,
// nothing hangs and nothing is left under a final name.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "cli_support.hpp"
#include "fixtures.hpp"

namespace engine::test {
namespace {

namespace fs = std::filesystem;

// True when any line of standard error starts with prefix; the order of lines is not assumed.
bool has_line(const EngineRun& run, const std::string& prefix) {
    const auto lines = run.err_lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); });
}

TEST(BadInput, UndecodableFilesFailOneByOneAndTheRunEndsWith0) {
    TempDir dir;
    const fs::path in = dir / "in";
    fs::create_directories(in / "deep" / "er");
    // A valid 16 by 16 PNG that is cut to half its length below, so the file starts as a real PNG
    // but ends early.
    const Bytes png = png_bytes(gradient(16, 16, PixelLayout::Rgba8));
    write_file(in / "empty.png", {});
    write_file(in / "random.png", random_bytes(5000));
    write_file(in / "truncated.png", Bytes(png.begin(), png.begin() + static_cast<long>(png.size() / 2)));
    // A twelve-byte container header with a zero size and nothing after it, two folders deep so
    // its error line carries the nested path.
    write_file(in / "deep" / "er" / "header_only.webp", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'});
    // Five bytes of text under a .jpg name: the extension alone does not make it decodable.
    write_file(in / "text.jpg", Bytes{'h', 'e', 'l', 'l', 'o'});

    const EngineRun run = run_engine({"compress", "-i", in, "-o", dir / "out", "-f", "webp"});
    // Status 0 although every file failed: per-file failures go to the report and standard error,
    // not the exit status.
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.timed_out);
    const auto report = run.report();
    EXPECT_EQ(report["total"], 5);
    EXPECT_EQ(report["success"], 0);
    EXPECT_EQ(report["failed"], 5);
    EXPECT_TRUE(report["files"].empty());
    // Exactly one line per failed file and nothing else on standard error.
    EXPECT_EQ(run.err_lines().size(), 5u) << run.err;
    for (const char* name : {"empty.png", "random.png", "truncated.png", "deep/er/header_only.webp", "text.jpg"}) {
        EXPECT_TRUE(has_line(run, "Error processing " + (in / name).native() + ": Format error decoding image: "))
            << name << "\n" << run.err;
    }
    // The folders were made before the decode failed; no file under a final or temporary name.
    EXPECT_TRUE(fs::is_directory(dir / "out" / "deep" / "er"));
    EXPECT_TRUE(files_below(dir / "out").empty());
}

TEST(BadInput, NamesThatAreNotUtf8AreShownWithTheReplacementCharacter) {
    TempDir dir;
    fs::create_directories(dir / "in");
    // Two bytes that are not valid UTF-8 in the name, with random content so decoding fails and
    // the name shows up in an error line.
    write_file(dir / "in" / "bad\xff\xfe.png", random_bytes(100));
    const EngineRun run = run_engine({"compress", "-i", dir / "in", "-o", dir / "out"});
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.err_lines().size(), 1u) << run.err;
    // Each ill-formed byte becomes its own replacement sequence, so two bytes give two; the valid
    // folder part is printed unchanged.
    EXPECT_TRUE(run.err_lines()[0].starts_with("Error processing " + (dir / "in").native() +
                                              "/bad\xEF\xBF\xBD\xEF\xBF\xBD.png: Format error decoding image: "))
        << run.err;
    EXPECT_EQ(run.report()["failed"], 1);
}

TEST(BadInput, QuotesAndBackslashesInPathsArePrintedAsTheyAre) {
    TempDir dir;
    // Folder and file names with quotes and backslashes; the error line must show them raw, with
    // no escaping.
    const fs::path in = dir / "say \"cheese\" \\ now";
    fs::create_directories(in);
    write_file(in / "it's \\ \"x\".jpg", random_bytes(100));
    const EngineRun run = run_engine({"compress", "-i", in, "-o", dir / "out \"q\""});
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.err_lines().size(), 1u);
    EXPECT_TRUE(run.err_lines()[0].starts_with("Error processing " + (in / "it's \\ \"x\".jpg").native() + ": "));
    // The oddly named output folder is still created under exactly that name.
    EXPECT_TRUE(fs::is_directory(dir / "out \"q\""));
}

TEST(BadInput, LinkCyclesDanglingLinksAndUnreadableFoldersAreSkippedSilently) {
    TempDir dir;
    const fs::path in = dir / "in";
    fs::create_directories(in / "sub" / "locked");
    write_file(in / "a.png", random_bytes(100, 1));
    write_file(in / "sub" / "b.png", random_bytes(100, 2));
    write_file(in / "sub" / "locked" / "never.png", random_bytes(100, 3));
    // back_up leads to in and here to in itself, both folders being walked, so they are skipped by
    // device and inode instead of looping.
    fs::create_directory_symlink("..", in / "sub" / "back_up");
    fs::create_directory_symlink(".", in / "here");
    // dangling.png points at nothing and loop.png at itself, so stat fails on both and they are
    // skipped without an error line.
    fs::create_symlink("gone.png", in / "dangling.png");
    fs::create_symlink("loop.png", in / "loop.png");
    fs::create_directories(dir / "writable");
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(dir / "writable", fs::perms::all);
    // Write-only: the folder cannot be listed, so never.png is never found.
    fs::permissions(in / "sub" / "locked", fs::perms::owner_write);
    RunOptions options;
    if (::geteuid() == 0) options.as_user = kNobody;  // so that the locked folder is really unreadable
    // A generous timeout, so a cycle that was not caught shows as timed_out instead of hanging the
    // suite.
    options.timeout = std::chrono::seconds(60);

    const EngineRun run = run_engine({"compress", "-i", in, "-o", dir / "writable" / "out"}, options);
    fs::permissions(in / "sub" / "locked", fs::perms::owner_all);  // so that the folder can be removed
    ASSERT_NE(run.status, 126) << "could not drop to an unprivileged user";
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0);
    // Only a.png and sub/b.png are found, each once, despite the two folder links that reach them
    // again.
    EXPECT_EQ(run.report()["total"], 2) << run.out;
    auto lines = run.err_lines();
    // Sorted because files compressed in parallel print their lines in no fixed order.
    std::sort(lines.begin(), lines.end());
    ASSERT_EQ(lines.size(), 2u) << run.err;
    EXPECT_TRUE(lines[0].starts_with("Error processing " + (in / "a.png").native() + ": "));
    EXPECT_TRUE(lines[1].starts_with("Error processing " + (in / "sub" / "b.png").native() + ": "));
}

TEST(BadInput, AFileThatCannotBeOpenedFailsAlone) {
    TempDir dir;
    fs::create_directories(dir / "in");
    fs::create_directories(dir / "writable");
    write_file(dir / "in" / "closed.jpg", jpeg_bytes(gradient(8, 8, PixelLayout::Rgb8)));
    write_file(dir / "in" / "open.jpg", jpeg_bytes(gradient(8, 8, PixelLayout::Rgb8)));
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(dir / "writable", fs::perms::all);
    // No permissions at all, so opening fails with EACCES, whose system text ends the error line.
    fs::permissions(dir / "in" / "closed.jpg", fs::perms::none);
    RunOptions options;
    if (::geteuid() == 0) options.as_user = kNobody;  // root would open it anyway
    const EngineRun run = run_engine({"compress", "-i", dir / "in", "-o", dir / "writable" / "out"}, options);
    ASSERT_NE(run.status, 126) << "could not drop to an unprivileged user";
    EXPECT_EQ(run.status, 0);
    // The whole of standard error is compared, so this must be its only line.
    EXPECT_EQ(run.err, "Error processing " + (dir / "in" / "closed.jpg").native() +
                           ": Cannot open file: Permission denied\n");
    EXPECT_EQ(run.report()["success"], 1);
    // The failed file leaves nothing in the output; only open.jpg is written.
    EXPECT_EQ(files_below(dir / "writable" / "out"), std::vector<std::string>{"open.jpg"});
}

TEST(BadInput, AnImageAboveTheDecodingLimitFailsBeforeItsPixelsAreRead) {
    TempDir dir;
    write_file(dir / "huge.png", png_header_only(20000, 20000));  // 1.6 GB of RGBA
    // The file holds only a header, so the run must reject the image from its stated size without
    // reading pixel data.
    const EngineRun run = run_engine({"compress", "-i", dir / "huge.png", "-o", dir / "out", "-f", "webp"});
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.err_lines().size(), 1u);
    EXPECT_TRUE(run.err_lines()[0].starts_with("Error processing " + (dir / "huge.png").native() +
                                              ": Format error decoding image: "));
    EXPECT_EQ(run.report()["failed"], 1);
}

TEST(BadInput, EveryFileFailingStillLeavesTheOutputFolder) {
    TempDir dir;
    write_file(dir / "in.png", random_bytes(10));
    // A single file as input, so the outputs are mirrored from its parent folder.
    const EngineRun run = run_engine({"compress", "-i", dir / "in.png", "-o", dir / "out"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.report()["failed"], 1);
    EXPECT_TRUE(fs::is_directory(dir / "out"));  // made before the files, kept when all fail
}

}  // namespace
}  // namespace engine::test
