// The run's refusals and its empty reports, on the real binary.

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "cli_support.hpp"
#include "fixtures.hpp"

namespace engine::test {
namespace {

namespace fs = std::filesystem;

// The exact report printed when a run finds nothing to compress. It is 46 characters including the
// final line feed, and one test checks that count.
const std::string kEmptyReport = "{\"total\":0,\"success\":0,\"failed\":0,\"files\":[]}\n";

// Puts the extra flags after the input and output arguments. An empty list gives a plain compress
// run.
EngineRun compress(const fs::path& in, const fs::path& out, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"compress", "--input", in, "--output", out};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_engine(args);
}

// The input does not exist, yet the expected message is about quality. This shows the quality
// range is checked before the input path.
TEST(RunChecks, QualityIsCheckedBeforeTheInput) {
    TempDir dir;
    const EngineRun run = compress(dir / "missing", dir / "out", {"-q", "0"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error: Quality must be between 1 and 100\n");
    EXPECT_TRUE(run.out.empty());
}

TEST(RunChecks, MissingOrUnreachableInputIsRefused) {
    TempDir dir;
    // The link points at a name that was never created. Following it fails, so the link must get
    // the same message as a missing path.
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    for (const fs::path& input : {dir / "missing", dir / "dangling"}) {
        const EngineRun run = compress(input, dir / "out");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "Error: Input path does not exist: " + input.native() + "\n");
        EXPECT_TRUE(run.out.empty());
    }
    // Neither refusal may create the output folder.
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// Each output below resolves to the input folder or to a place under it. The six cases are: the
// folder itself, an existing child, that child reached through a symlink, a child plus "..", a
// spelling with "." and a trailing slash, and a child that does not exist yet. The message must
// quote the output exactly as typed, not resolved.
TEST(RunChecks, OutputEqualToOrInsideTheInputIsRefusedWithBothPathsAsGiven) {
    TempDir dir;
    const fs::path in = dir / "in";
    fs::create_directories(in / "existing");
    write_file(in / "a.png", png_bytes(gradient(4, 4, PixelLayout::Rgb8)));
    fs::create_directory_symlink(in, dir / "alias");
    for (const std::string& output : {in.native(), (in / "existing").native(), (dir / "alias" / "existing").native(),
                                      (in / "existing" / "..").native(), in.native() + "/./existing/",
                                      (in / "new").native()}) {
        const EngineRun run = compress(in, output);
        EXPECT_EQ(run.status, 1) << output;
        EXPECT_EQ(run.err, "Compression failed: Output path '" + output + "' cannot be the same as or inside the input path '" +
                               in.native() + "'\n");
        EXPECT_TRUE(run.out.empty());
    }
    // Through the link as input, too.
    const EngineRun via_link = compress(dir / "alias", in / "existing");
    EXPECT_EQ(via_link.status, 1);
    // The refusal must come before any folder is made, or the input/new case would have created
    // it.
    EXPECT_FALSE(fs::exists(in / "new"));
}

TEST(RunChecks, OutputFolderThatCannotBeMadeIsACompressionFailure) {
    TempDir dir;
    write_file(dir / "in.png", random_bytes(64));
    write_file(dir / "taken", {1, 2, 3});
    // The input is random bytes under a .png name. The expected errors are about the output, so
    // the output folder is made before the input is decoded. The messages are the strerror texts
    // for EEXIST and ENOTDIR.
    EngineRun run = compress(dir / "in.png", dir / "taken");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Compression failed: File exists\n");
    EXPECT_TRUE(run.out.empty());
    run = compress(dir / "in.png", dir / "taken" / "below");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Compression failed: Not a directory\n");
}

TEST(RunChecks, NothingToCompressGivesTheEmptyReportAndNoOutputFolder) {
    TempDir dir;
    fs::create_directories(dir / "in" / "sub");
    write_file(dir / "in" / "notes.txt", {1});
    write_file(dir / "in" / "sub" / "a.gif", {1});
    // A file named only ".png" is one of the entries that must not be counted as an image here.
    write_file(dir / "in" / ".png", {1});
    write_file(dir / "single.tiff", {1});
    for (const fs::path& input : {dir / "in", dir / "single.tiff"}) {
        const EngineRun run = compress(input, dir / "out");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, kEmptyReport);
        EXPECT_EQ(run.out.size(), 46u);
        EXPECT_TRUE(run.err.empty()) << run.err;
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
    // With nothing to write, an output that names a file is not even looked at.
    write_file(dir / "taken", {1});
    // Passing with a regular file as output shows the output path is only used once there is
    // something to write.
    EXPECT_EQ(compress(dir / "in", dir / "taken").status, 0);
}

TEST(RunChecks, UnlistableInputFolderIsSkippedLikeAnyUnreadableEntry) {
    TempDir dir;
    fs::create_directories(dir / "in");
    write_file(dir / "in" / "a.png", random_bytes(64));
    fs::create_directories(dir / "writable");
    // Opening the temporary folder and the writable folder to everyone lets an unprivileged user
    // create the output there.
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(dir / "writable", fs::perms::all);
    fs::permissions(dir / "in", fs::perms::owner_write);  // neither listable nor searchable by others
    RunOptions options;
    if (::geteuid() == 0) options.as_user = kNobody;  // root would read it anyway
    const EngineRun run = run_engine({"compress", "-i", dir / "in", "-o", dir / "writable" / "out"}, options);
    // This is restored before any assertion, because a failing ASSERT returns early and the
    // TempDir destructor could not remove an unsearchable folder.
    fs::permissions(dir / "in", fs::perms::owner_all);  // so that the folder can be removed
    // run_binary exits its child with 126 when setgroups, setgid or setuid fails.
    ASSERT_NE(run.status, 126) << "could not drop to an unprivileged user";
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kEmptyReport);
    EXPECT_FALSE(fs::exists(dir / "writable" / "out"));
}

TEST(RunChecks, AReportThatCannotBeWrittenIsAFailure) {
    TempDir dir;
    write_file(dir / "a.jpg", jpeg_bytes(gradient(8, 8, PixelLayout::Rgb8)));
    RunOptions options;
    // Every write to /dev/full fails with ENOSPC, so writing the report fails after the
    // compression itself has run.
    options.stdout_file = "/dev/full";
    const EngineRun run = run_engine({"compress", "-i", dir / "a.jpg", "-o", dir / "out"}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Failed to write result: No space left on device\n");
}

}  // namespace
}  // namespace engine::test
