// The real binary in a hostile or faulty environment: links planted at the temporary
// name, engines racing on one output, threads that cannot start, closed standard
// streams, colliding names, disks that are full or take nothing, links to the output
// folder, names at the length limit.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <future>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cli_support.hpp"
#include "codec/decode.hpp"
#include "fixtures.hpp"

namespace engine::test {
namespace {

namespace fs = std::filesystem;

// The shim library is loaded into the child process, and the single environment setting configures
// it; runs with a shim are given up to 60 seconds.
RunOptions preloaded(std::string shim, std::string setting) {
    RunOptions options;
    options.preload = std::move(shim);
    options.environment = {std::move(setting)};
    options.timeout = std::chrono::seconds(60);
    return options;
}

// The listed file descriptors (0 standard input, 1 standard output, 2 standard error) are closed
// in the child before the engine starts.
RunOptions closing(std::vector<int> fds) {
    RunOptions options;
    options.closed = std::move(fds);
    return options;
}

// The child's standard output goes to this file instead of being captured.
RunOptions output_to(std::string file) {
    RunOptions options;
    options.stdout_file = std::move(file);
    return options;
}

// True when any file below the folder has a last name component that starts with a dot and ends
// with ".tmp", the form the planted names take.
bool has_temporary_file(const fs::path& folder) {
    for (const auto& name : files_below(folder))
        if (fs::path(name).filename().native().starts_with(".") && name.ends_with(".tmp")) return true;
    return false;
}

// A named way to put something at the temporary name before the run; the name also labels the test
// case.
struct PlantCase {
    const char* name;
    std::function<void(const fs::path& victim, const fs::path& at)> plant;
};

// Gives googletest a readable name for the parameter when it prints a failing case.
void PrintTo(const PlantCase& c, std::ostream* os) { *os << c.name; }

class PlantedLink : public testing::TestWithParam<PlantCase> {};

// Whatever sits at ".a.png.tmp" in the output folder, the victim file outside it must stay as it
// was.
TEST_P(PlantedLink, InASharedOutputFolderDoesNotRedirectTheWrite) {
    TempDir dir;
    fs::create_directories(dir / "in");
    fs::create_directories(dir / "shared");
    fs::create_directories(dir / "private");
    // Sixty-four random bytes with seed 5: the content that must still be there after the run.
    const Bytes secret = random_bytes(64, 5);
    const fs::path victim = dir / "private" / "secret";
    write_file(victim, secret);
    write_file(dir / "in" / "a.png", png_bytes(gradient(32, 32, PixelLayout::Rgb8)));
    GetParam().plant(victim, dir / "shared" / ".a.png.tmp");

    // No -f, so the output keeps the PNG format and the name a.png.
    const EngineRun run = run_engine({"compress", "-i", dir / "in", "-o", dir / "shared"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.report()["success"], 1) << run.err;
    // Neither the symbolic nor the hard link carried the write into the victim.
    EXPECT_EQ(read_file(victim), secret);
    // Only a.png remains, so the planted entry at the temporary name is gone as well.
    EXPECT_EQ(files_below(dir / "shared"), std::vector<std::string>{"a.png"});
    // symlink_status does not follow links, so this proves a.png is a regular file and not a link
    // left in its place.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "shared" / "a.png")));
    EXPECT_TRUE(decode_image(dir / "shared" / "a.png").has_value());
}

// The third argument turns each case's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Table, PlantedLink,
    testing::Values(PlantCase{"symbolic_link", [](const fs::path& v, const fs::path& at) { fs::create_symlink(v, at); }},
                    PlantCase{"hard_link", [](const fs::path& v, const fs::path& at) { fs::create_hard_link(v, at); }},
                    PlantCase{"stale_temporary_file",
                              [](const fs::path&, const fs::path& at) { write_file(at, random_bytes(10, 2)); }}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(RacingEngines, EachPublishesItsOwnWholeFilesAndReportsThem) {
    constexpr int kEngines = 4;
    constexpr int kFiles = 24;
    constexpr int kRounds = 4;
    TempDir dir;
    // Every engine writes the same names, from different pictures, so that every run's
    // outputs can be told apart.
    std::vector<std::vector<Bytes>> alone(kEngines);
    for (int e = 0; e < kEngines; ++e) {
        const fs::path in = dir / ("in" + std::to_string(e));
        fs::create_directories(in);
        for (int f = 0; f < kFiles; ++f)
            write_file(in / ("n" + std::to_string(f) + ".png"),
                       png_bytes(solid(48 + 8 * e, 40 + f, PixelLayout::Rgb8, {static_cast<std::uint8_t>(60 * e), 90, 20, 255})));
        const fs::path out = dir / ("alone" + std::to_string(e));
        const EngineRun run = run_engine({"compress", "-i", in, "-o", out, "-f", "webp"});
        ASSERT_EQ(run.status, 0) << run.err;
        // The reference: the exact bytes each engine writes for each name when it runs alone.
        for (int f = 0; f < kFiles; ++f) alone[e].push_back(read_file(out / ("n" + std::to_string(f) + ".webp")));
    }

    for (int round = 0; round < kRounds; ++round) {
        const fs::path out = dir / ("out" + std::to_string(round));
        std::vector<std::future<EngineRun>> runs;
        for (int e = 0; e < kEngines; ++e)
            runs.push_back(std::async(std::launch::async, [&, e] {
                return run_engine({"compress", "-i", dir / ("in" + std::to_string(e)), "-o", out, "-f", "webp"});
            }));
        for (int e = 0; e < kEngines; ++e) {
            const EngineRun run = runs[e].get();
            ASSERT_EQ(run.status, 0) << run.err;
            const auto report = run.report();
            // Each engine reports all 24 files as written, despite the others writing the same
            // names.
            ASSERT_EQ(report["success"], kFiles) << "round " << round << ": " << run.err;
            for (const auto& entry : report["files"]) {
                const std::string name = entry["file"];
                // From "n17.webp", substr(1) gives "17.webp" and std::stoi stops at the dot,
                // giving 17.
                const int f = std::stoi(name.substr(1));
                // The size each engine reports is that of its own output when run alone, even if
                // another engine's file replaced it on disk afterwards.
                EXPECT_EQ(entry["compressed_bytes"], alone[e][f].size()) << "round " << round << " " << name;
            }
        }
        // Exactly 24 files remain, so no temporary file is left over.
        EXPECT_EQ(files_below(out).size(), std::size_t{kFiles});
        for (int f = 0; f < kFiles; ++f) {
            const Bytes left = read_file(out / ("n" + std::to_string(f) + ".webp"));
            // Every file left on disk equals, byte for byte, one engine's whole output for that
            // name, never a mix of two.
            const bool whole = std::any_of(alone.begin(), alone.end(), [&](const auto& files) { return files[f] == left; });
            EXPECT_TRUE(whole) << "round " << round << " file " << f;
        }
    }
}

// The parameter is the number given to ENGINE_THREAD_LIMIT for the thread shim.
class ThreadShortage : public testing::TestWithParam<int> {};

TEST_P(ThreadShortage, RunEndsWithItsReportOnFewerWorkers) {
    TempDir dir;
    fs::create_directories(dir / "in");
    for (int i = 0; i < 6; ++i)
        write_file(dir / "in" / ("p" + std::to_string(i) + ".png"), png_bytes(gradient(24 + i, 20, PixelLayout::Rgba8)));
    // The AV1 encoder and decoder start threads of their own.
    write_file(dir / "in" / "a.avif", avif_bytes(gradient(40, 30, PixelLayout::Rgb8)));
    for (const char* format : {"png", "webp", "jpeg", "avif"}) {
        const EngineRun run = run_engine({"compress", "-i", dir / "in", "-o", dir / (std::string("out_") + format), "-f", format},
                                         preloaded(thread_shim(), "ENGINE_THREAD_LIMIT=" + std::to_string(GetParam())));
        ASSERT_EQ(run.status, 0) << format << ": " << run.err;
        // Seven files: six PNGs and one AVIF, all written at every limit.
        EXPECT_EQ(run.report()["success"], 7) << format << ": " << run.err;
    }
}

// Limits of zero, one and two threads.
INSTANTIATE_TEST_SUITE_P(Table, ThreadShortage, testing::Values(0, 1, 2));

// PNG output spreads one file's trials over the pool and holds large ones back: the files
// and the report must not depend on how many workers there are (one, when no thread may
// be started, or one per processor).
TEST(Workers, PngOutputsAndReportAreTheSameOnOneOrMany) {
    TempDir dir;
    fs::create_directories(dir / "in");
    write_file(dir / "in" / "rgba.png", png_bytes(gradient(120, 90, PixelLayout::Rgba8)));
    write_file(dir / "in" / "grey.png", png_bytes(gradient(200, 64, PixelLayout::Grey8)));
    write_file(dir / "in" / "rgb16.png", png_bytes(gradient(64, 64, PixelLayout::Rgb16)));
    write_file(dir / "in" / "flat.png", png_bytes(solid(90, 70, PixelLayout::Rgb8, {40, 200, 90, 255})));
    std::optional<nlohmann::json> first_report;
    std::optional<fs::path> first_out;
    // The two limits run in turn; the first run's report and files become the reference for the
    // second.
    for (const char* limit : {"0", "-1"}) {
        const fs::path out = dir / (std::string("out") + limit);
        const EngineRun run = run_engine({"compress", "-i", dir / "in", "-o", out, "-f", "png", "-p", "max"},
                                         preloaded(thread_shim(), std::string("ENGINE_THREAD_LIMIT=") + limit));
        ASSERT_EQ(run.status, 0) << limit << ": " << run.err;
        const nlohmann::json report = run.report();
        ASSERT_EQ(report["success"], 4) << limit << ": " << run.err;
        if (!first_report) {
            first_report = report;
            first_out = out;
            continue;
        }
        // The parsed reports must be equal as a whole, numbers and order included.
        EXPECT_EQ(report, *first_report);
        ASSERT_EQ(files_below(out), files_below(*first_out));
        for (const std::string& name : files_below(out))
            EXPECT_EQ(read_file(out / name), read_file(*first_out / name)) << name;
    }
}

// One row: a name for the case and the file descriptors closed in the child.
struct ClosedCase {
    const char* name;
    std::vector<int> closed;
};

void PrintTo(const ClosedCase& c, std::ostream* os) { *os << c.name; }

class ClosedStreams : public testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedStreams, NoOutputTakesAStreamsPlace) {
    TempDir dir;
    fs::create_directories(dir / "in");
    // Twenty-four inputs that decode and twenty-four of random bytes that do not, so the run has
    // many error lines to write.
    for (int i = 0; i < 24; ++i) {
        write_file(dir / "in" / ("good" + std::to_string(i) + ".png"), png_bytes(gradient(16 + i, 16, PixelLayout::Rgb8)));
        write_file(dir / "in" / ("bad" + std::to_string(i) + ".png"), random_bytes(200, static_cast<unsigned>(i)));
    }
    const auto& closed = GetParam().closed;
    const EngineRun run =
        run_engine({"compress", "-i", dir / "in", "-o", dir / "out", "-f", "jpeg"}, closing(closed));
    EXPECT_EQ(run.status, 0) << run.err;
    // The report can be read only while standard output is open.
    if (std::find(closed.begin(), closed.end(), 1) == closed.end()) {
        EXPECT_EQ(run.report()["success"], 24);
    }
    const auto written = files_below(dir / "out");
    // Only the 24 good inputs leave outputs.
    EXPECT_EQ(written.size(), 24u);
    for (const auto& name : written) {
        const Bytes bytes = read_file(dir / "out" / name);
        const std::string text(bytes.begin(), bytes.end());
        // A file opened while descriptor 1 or 2 is closed can be given that number, after which
        // report or error lines would land in it; no output holds error text.
        EXPECT_EQ(text.find("Error processing"), std::string::npos) << name;
        EXPECT_TRUE(decode_image(dir / "out" / name).has_value()) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ClosedStreams,
                         testing::Values(ClosedCase{"error", {2}}, ClosedCase{"output", {1}},
                                         ClosedCase{"all_three", {0, 1, 2}}),
                         [](const auto& tc) { return std::string(tc.param.name); });

// x.png, x.jpg and x.webp all map to x.webp in the output folder.
TEST(NameCollisions, OneStemInThreeFormatsGivesOneOutputAndTwoClearFailures) {
    TempDir dir;
    fs::create_directories(dir / "in");
    const std::vector<std::pair<std::string, Bytes>> inputs = {
        {"x.png", png_bytes(gradient(40, 30, PixelLayout::Rgb8))},
        {"x.jpg", jpeg_bytes(gradient(30, 40, PixelLayout::Rgb8))},
        {"x.webp", webp_bytes(gradient(50, 20, PixelLayout::Rgb8))},
    };
    // The bytes each input gives when compressed alone, keyed by its input name.
    std::map<std::string, Bytes> alone;
    for (const auto& [name, bytes] : inputs) {
        write_file(dir / "in" / name, bytes);
        const fs::path one = dir / ("one_" + name);
        fs::create_directories(one);
        write_file(one / name, bytes);
        ASSERT_EQ(run_engine({"compress", "-i", one / name, "-o", dir / ("alone_" + name), "-f", "webp"}).status, 0);
        alone[name] = read_file(dir / ("alone_" + name) / "x.webp");
    }
    for (int round = 0; round < 3; ++round) {
        const fs::path out = dir / ("out" + std::to_string(round));
        const EngineRun run = run_engine({"compress", "-i", dir / "in", "-o", out, "-f", "webp"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.report()["success"], 1);
        EXPECT_EQ(run.report()["failed"], 2);
        // Both lines name the same first input; that input's output is the one on disk.
        std::set<std::string> keepers;
        for (const auto& line : run.err_lines()) {
            // Each error line names the input that already owns the output, as the text following
            // this marker.
            const std::string marker = " is already the output of " + (dir / "in").native() + "/";
            const auto at = line.find(marker);
            ASSERT_NE(at, std::string::npos) << line;
            // Each line also names the output path that collided.
            EXPECT_NE(line.find(": Output " + (out / "x.webp").native()), std::string::npos) << line;
            // What follows the marker is the owning input's file name.
            keepers.insert(line.substr(at + marker.size()));
        }
        // Both failures point to the same owner.
        ASSERT_EQ(keepers.size(), 1u);
        // The file on disk is exactly what that owner gives when run alone.
        EXPECT_EQ(read_file(out / "x.webp"), alone[*keepers.begin()]);
        // The report's size is that of the file actually on disk.
        EXPECT_EQ(run.report()["files"][0]["compressed_bytes"], fs::file_size(out / "x.webp"));
    }
}

// Both bytes 0xFF and 0xFE turn into U+FFFD, so both names become "x" + EF BF BD + ".jpg" and
// collide.
TEST(NameCollisions, NamesThatDifferOnlyInBytesThatAreNotUtf8) {
    TempDir dir;
    fs::create_directories(dir / "in");
    write_file(dir / "in" / "x\xff.png", png_bytes(gradient(20, 20, PixelLayout::Rgb8)));
    write_file(dir / "in" / "x\xfe.png", png_bytes(gradient(30, 20, PixelLayout::Rgb8)));
    const EngineRun run = run_engine({"compress", "-i", dir / "in", "-o", dir / "out", "-f", "jpeg"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.report()["success"], 1);
    ASSERT_EQ(run.err_lines().size(), 1u);
    EXPECT_NE(run.err_lines()[0].find(" is already the output of "), std::string::npos);
    EXPECT_EQ(run.report()["files"][0]["compressed_bytes"], fs::file_size(dir / "out" / "x\xEF\xBF\xBD.jpg"));
}

// One row: a case name, the mode given to the write shim, and the reason each error line must end
// with.
struct DiskCase {
    const char* name;
    const char* mode;
    const char* reason;
};

void PrintTo(const DiskCase& c, std::ostream* os) { *os << c.name; }

class FaultyDisk : public testing::TestWithParam<DiskCase> {};

TEST_P(FaultyDisk, FailsEachFileAndLeavesNoTemporaryFile) {
    TempDir dir;
    fs::create_directories(dir / "in" / "sub");
    write_file(dir / "in" / "a.png", png_bytes(gradient(20, 20, PixelLayout::Rgb8)));
    write_file(dir / "in" / "sub" / "b.jpg", jpeg_bytes(gradient(20, 20, PixelLayout::Rgb8)));
    const EngineRun run = run_engine({"compress", "-i", dir / "in", "-o", dir / "out"},
                                     preloaded(write_shim(), std::string("ENGINE_WRITE_SHIM=") + GetParam().mode));
    // A write that takes no bytes could loop forever; the run's timeout would then set timed_out.
    ASSERT_FALSE(run.timed_out) << "the write loop did not end";
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.report()["failed"], 2);
    // Each failed file's line ends with ": " followed by the reason for its error code.
    for (const auto& line : run.err_lines()) EXPECT_TRUE(line.ends_with(std::string(": ") + GetParam().reason)) << line;
    // Neither a temporary file nor a partial output is left behind.
    EXPECT_FALSE(has_temporary_file(dir / "out"));
    EXPECT_TRUE(files_below(dir / "out").empty());
}

INSTANTIATE_TEST_SUITE_P(Table, FaultyDisk,
                         testing::Values(DiskCase{"full", "full", "No space left on device"},
                                         DiskCase{"write_takes_nothing", "zero", "Input/output error"}),
                         [](const auto& tc) { return std::string(tc.param.name); });

// Writes to /dev/full fail with ENOSPC, here under three spellings of help.
TEST(FaultyDisk, HelpThatCannotBeWrittenIsAFailure) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"compress", "--help"}, {"help"}}) {
        const EngineRun run = run_engine(args, output_to("/dev/full"));
        // Help that cannot be written ends the run with status 1.
        EXPECT_EQ(run.status, 1) << args.back();
        // And standard error holds just one line with the reason.
        EXPECT_EQ(run.err, "Failed to write help: No space left on device\n") << args.back();
    }
}

TEST(OutputFolderLink, ALinkInsideTheInputToTheOutputIsNotWalked) {
    TempDir dir;
    fs::create_directories(dir / "in");
    write_file(dir / "in" / "a.png", png_bytes(gradient(20, 20, PixelLayout::Rgb8)));
    fs::create_directories(dir / "out");
    // A link inside the input folder pointing to the output folder.
    fs::create_directory_symlink(dir / "out", dir / "in" / "results");
    // The second round runs with a.png already in the output folder, reachable through in/results,
    // yet only one input is counted.
    for (int round = 0; round < 2; ++round) {
        const EngineRun run = run_engine({"compress", "-i", dir / "in", "-o", dir / "out"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.report()["total"], 1) << "round " << round;
    }
    EXPECT_EQ(files_below(dir / "out"), std::vector<std::string>{"a.png"});
}

class NameAtTheLimit : public testing::TestWithParam<std::size_t> {};

TEST_P(NameAtTheLimit, IsCompressed) {
    TempDir dir;
    fs::create_directories(dir / "in");
    // GetParam() - 4 letters plus ".png" makes a name of exactly GetParam() bytes: 250, 251 or
    // 255.
    const std::string name = std::string(GetParam() - 4, 'n') + ".png";
    write_file(dir / "in" / name, png_bytes(gradient(20, 20, PixelLayout::Rgb8)));
    const EngineRun run = run_engine({"compress", "-i", dir / "in", "-o", dir / "out"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.report()["success"], 1) << run.err;
    EXPECT_EQ(files_below(dir / "out"), std::vector<std::string>{name});
}

// 255 bytes is the usual limit for one name component on Linux filesystems.
INSTANTIATE_TEST_SUITE_P(Table, NameAtTheLimit, testing::Values(250, 251, 255));

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

// The decoding libraries' own log lines name no file and break the one form of the
// standard-error lines.
TEST(LibraryChatter, OnlyTheEnginesOwnLinesReachStandardError) {
    TempDir dir;
    fs::create_directories(dir / "in");
    // One AVIF, 8-bit at quantizer 20, from which every damaged copy is made.
    const Bytes avif = avif_bytes(gradient(64, 64, PixelLayout::Rgb8), {.depth = 8, .quantizer = 20});
    // Damage spread over the coded frame, at several strengths.
    for (int k = 0; k < 12; ++k) {
        Bytes damaged = avif;
        // Starting just past the middle, every (7 + k)th byte is XORed with 0x55 + k: for k = 0
        // that is every 7th byte, XORed with 0x55.
        for (std::size_t i = damaged.size() / 2 + k; i < damaged.size(); i += 7 + k) damaged[i] ^= static_cast<std::uint8_t>(0x55 + k);
        write_file(dir / "in" / ("d" + std::to_string(k) + ".avif"), damaged);
    }
    Bytes cut = avif;
    // A copy with its last 20 bytes cut off.
    cut.resize(cut.size() - 20);
    write_file(dir / "in" / "cut.avif", cut);
    const EngineRun run = run_engine({"compress", "-i", dir / "in", "-o", dir / "out", "-f", "png"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Every line on standard error is one of the engine's own, naming a file in the input folder;
    // a library's log line would not start this way.
    for (const auto& line : run.err_lines()) EXPECT_TRUE(line.starts_with("Error processing " + (dir / "in").native())) << line;
}

}  // namespace
}  // namespace engine::test
