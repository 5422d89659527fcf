// No input is ever replaced by an output, and of two inputs that map to one output only
// the first writes it.

#include <gtest/gtest.h>

#include <filesystem>

#include "cli_support.hpp"
#include "fixtures.hpp"

namespace engine::test {
namespace {

namespace fs = std::filesystem;

TEST(OutputSafety, OutputThatIsTheInputFileIsRefusedAndTheInputKept) {
    TempDir dir;
    const Bytes original = jpeg_bytes(gradient(32, 32, PixelLayout::Rgb8));
    write_file(dir / "photo.jpg", original);
    // Its own folder as output, format auto: the output path is the input itself.
    const EngineRun run = run_engine({"compress", "-i", dir / "photo.jpg", "-o", dir.path()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "Error processing " + (dir / "photo.jpg").native() +
                           ": Output would overwrite an input file: " + (dir / "photo.jpg").native() + "\n");
    EXPECT_EQ(run.report()["failed"], 1);
    EXPECT_EQ(read_file(dir / "photo.jpg"), original);
    EXPECT_EQ(files_below(dir.path()), std::vector<std::string>{"photo.jpg"});
}

TEST(OutputSafety, AnOutputFolderThatLeadsBackIntoTheInputWritesNothingThere) {
    TempDir dir;
    const fs::path in = dir / "in";
    fs::create_directories(in / "sub");
    const Bytes a = random_bytes(300, 1), b = random_bytes(300, 2);
    write_file(in / "a.jpg", a);
    write_file(in / "sub" / "b.jpg", b);
    // Spelled through a link and not there yet, "alias/new/.." cannot be resolved, so the
    // folder check compares it as given and lets it through; once made, it is the input
    // folder, and every output path names an input.
    fs::create_directory_symlink(in, dir / "alias");
    const EngineRun run = run_engine({"compress", "-i", in, "-o", (dir / "alias" / "new").native() + "/.."});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.report()["failed"], 2);
    for (const auto& line : run.err_lines()) EXPECT_NE(line.find(": Output would overwrite an input file: "), std::string::npos);
    EXPECT_EQ(read_file(in / "a.jpg"), a);
    EXPECT_EQ(read_file(in / "sub" / "b.jpg"), b);
}

TEST(OutputSafety, AHardLinkToAnInputInTheOutputFolderIsNotWrittenThrough) {
    TempDir dir;
    fs::create_directories(dir / "in");
    fs::create_directories(dir / "out");
    const Bytes original = random_bytes(300);
    write_file(dir / "in" / "a.png", original);
    fs::create_hard_link(dir / "in" / "a.png", dir / "out" / "a.png");
    const EngineRun run = run_engine({"compress", "-i", dir / "in", "-o", dir / "out"});
    EXPECT_EQ(run.err, "Error processing " + (dir / "in" / "a.png").native() +
                           ": Output would overwrite an input file: " + (dir / "out" / "a.png").native() + "\n");
    EXPECT_EQ(read_file(dir / "in" / "a.png"), original);
}

TEST(OutputSafety, TwoInputsForOneOutputLeaveOneWholeFile) {
    TempDir dir;
    const fs::path in = dir / "in";
    fs::create_directories(in);
    const DecodedImage picture = gradient(96, 64, PixelLayout::Rgb8);
    write_file(in / "a.png", png_bytes(picture));
    write_file(in / "a.jpg", jpeg_bytes(picture));
    // Each one alone, for the bytes it must give.
    fs::create_directories(dir / "only_png");
    fs::create_directories(dir / "only_jpg");
    fs::copy_file(in / "a.png", dir / "only_png" / "a.png");
    fs::copy_file(in / "a.jpg", dir / "only_jpg" / "a.jpg");
    ASSERT_EQ(run_engine({"compress", "-i", dir / "only_png" / "a.png", "-o", dir / "alone_png", "-f", "webp"}).status, 0);
    ASSERT_EQ(run_engine({"compress", "-i", dir / "only_jpg" / "a.jpg", "-o", dir / "alone_jpg", "-f", "webp"}).status, 0);
    const Bytes from_png = read_file(dir / "alone_png" / "a.webp");
    const Bytes from_jpg = read_file(dir / "alone_jpg" / "a.webp");

    for (int round = 0; round < 5; ++round) {
        const fs::path out = dir / ("out" + std::to_string(round));
        const EngineRun run = run_engine({"compress", "-i", in, "-o", out, "-f", "webp"});
        ASSERT_EQ(run.status, 0) << run.err;
        const auto report = run.report();
        // The first input in the run's order keeps the output; the other fails.
        ASSERT_EQ(report["success"], 1) << run.err;
        EXPECT_EQ(report["failed"], 1);
        EXPECT_EQ(report["files"][0]["file"], "a.webp");
        EXPECT_EQ(files_below(out), std::vector<std::string>{"a.webp"});
        const Bytes written = read_file(out / "a.webp");
        EXPECT_TRUE(written == from_png || written == from_jpg) << "round " << round;
        // The report tells the size of the file on disk.
        EXPECT_EQ(report["files"][0]["compressed_bytes"], written.size());
    }
}

}  // namespace
}  // namespace engine::test
