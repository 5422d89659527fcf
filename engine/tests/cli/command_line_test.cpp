// The command line of the real binary: streams, statuses and the first line of each error.

#include <gtest/gtest.h>

#include "cli_support.hpp"

namespace engine::test {
namespace {

// No arguments at all is a usage error: help goes to standard error with status 2.
TEST(CommandLine, WithoutArgumentsPrintsHelpOnStandardErrorWithStatus2) {
    const EngineRun run = run_engine({});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty());
    EXPECT_TRUE(run.err.starts_with("Tarnwick compression engine\n\nUsage: "));
    // The help printed on this error is the same text --help prints on standard output.
    EXPECT_EQ(run_engine({"--help"}).out, run.err);
}

TEST(CommandLine, HelpAskedForGoesToStandardOutputWithStatus0) {
    // Each way of asking for help, including -h after other compress options with an input that
    // does not exist, stops parsing and exits 0.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {"help"}, {"help", "compress"}, {"compress", "--help"}, {"compress", "-i", "x", "-h"}}) {
        const EngineRun run = run_engine(args);
        EXPECT_EQ(run.status, 0) << args.back();
        EXPECT_TRUE(run.err.empty()) << run.err;
        EXPECT_NE(run.out.find("Usage: "), std::string::npos);
    }
    const EngineRun compress_help = run_engine({"help", "compress"});
    // The compress help shows the quality range with its default and the accepted format names.
    EXPECT_NE(compress_help.out.find("-q, --quality <1-100>  [default: 80]"), std::string::npos) << compress_help.out;
    EXPECT_NE(compress_help.out.find("[possible values: auto, png, jpeg, webp, avif]"), std::string::npos);
    // help compress and compress --help print the same text.
    EXPECT_EQ(compress_help.out, run_engine({"compress", "--help"}).out);
}

// One rejected command line and the exact first line of standard error it must produce.
struct ErrorCase {
    std::vector<std::string> args;
    std::string first_line;
};

class CommandLineError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CommandLineError, PrintsErrorUsageAndHintWithStatus2) {
    TempDir dir;  // the input exists, so only the command line can be at fault
    std::vector<std::string> args = GetParam().args;
    for (auto& a : args) {
        // IN is replaced by the temporary folder, whose path is only known at run time.
        if (a == "IN") a = dir.path().native();
    }
    const EngineRun run = run_engine(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty());
    const auto lines = run.err_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), GetParam().first_line);
    // Every parse error ends with the hint line and includes a usage line before it.
    EXPECT_TRUE(run.err.ends_with("\nFor more information, try '--help'.\n")) << run.err;
    EXPECT_NE(run.err.find("\nUsage: "), std::string::npos);
}

// Quality is parsed as a byte, so values outside 0..=255 and non-integers are parse errors, while
// 0 or 101 pass parsing and are refused later by the run. Format and preset values are
// case-sensitive and jpg is not accepted; an empty input value counts as missing, and an option
// placed before the subcommand is unexpected.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineError,
    ::testing::Values(
        ErrorCase{{"compress"}, "error: the following required arguments were not provided:"},
        ErrorCase{{"compress", "-i", "IN", "-o", "out", "-q", "256"},
                  "error: invalid value '256' for '--quality <1-100>': 256 is not in 0..=255"},
        ErrorCase{{"compress", "-i", "IN", "-o", "out", "--quality=-1"},
                  "error: invalid value '-1' for '--quality <1-100>': -1 is not in 0..=255"},
        ErrorCase{{"compress", "-i", "IN", "-o", "out", "-q", "8.5"},
                  "error: invalid value '8.5' for '--quality <1-100>': invalid digit found in string"},
        ErrorCase{{"compress", "-i", "IN", "-o", "out", "-q", "abc"},
                  "error: invalid value 'abc' for '--quality <1-100>': invalid digit found in string"},
        ErrorCase{{"compress", "-i", "IN", "-o", "out", "-f", "PNG"}, "error: invalid value 'PNG' for '--format <FORMAT>'"},
        ErrorCase{{"compress", "-i", "IN", "-o", "out", "-f", "jpg"}, "error: invalid value 'jpg' for '--format <FORMAT>'"},
        ErrorCase{{"compress", "-i", "IN", "-o", "out", "-p", "Balanced"},
                  "error: invalid value 'Balanced' for '--preset <PRESET>'"},
        ErrorCase{{"--input", "IN", "compress", "-o", "out"}, "error: unexpected argument '--input' found"},
        ErrorCase{{"compress", "-i", "IN", "-o", "out", "--bogus"}, "error: unexpected argument '--bogus' found"},
        ErrorCase{{"compress", "-i", "IN", "-o", "out", "surplus"}, "error: unexpected argument 'surplus' found"},
        ErrorCase{{"--version"}, "error: unexpected argument '--version' found"},
        ErrorCase{{"compress", "-i", "IN", "-o", "out", "-V"}, "error: unexpected argument '-V' found"},
        ErrorCase{{"decompress"}, "error: unrecognized subcommand 'decompress'"},
        ErrorCase{{"compress", "-i", "IN", "-o", "out", "-o", "again"},
                  "error: the argument '--output <PATH>' cannot be used multiple times"},
        ErrorCase{{"compress", "-i", "IN", "-o"}, "error: a value is required for '--output <PATH>' but none was supplied"},
        ErrorCase{{"compress", "-i", "", "-o", "out"}, "error: a value is required for '--input <PATH>' but none was supplied"}));

TEST(CommandLine, UsageNamesTheProgramAsStarted) {
    RunOptions options;
    // Only the last path component of the name the program was started under appears in the usage
    // line.
    options.program_name = "/opt/app/engine_x86_64";
    const EngineRun run = run_engine({"compress"}, options);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("\nUsage: engine_x86_64 compress [OPTIONS] --input <PATH> --output <PATH>\n"),
              std::string::npos)
        << run.err;
}

// 0, 101 and 255 fit in a byte and pass parsing, so the run refuses them, with status 1, one Error
// line and no report.
TEST(CommandLine, ParsedQualityOutsideOneToHundredIsTheRunsRefusal) {
    TempDir dir;
    std::filesystem::create_directory(dir / "in");
    for (const char* quality : {"0", "101", "255"}) {
        const EngineRun run = run_engine({"compress", "-i", dir / "in", "-o", dir / "out", "-q", quality});
        EXPECT_EQ(run.status, 1) << quality;
        EXPECT_EQ(run.err, "Error: Quality must be between 1 and 100\n");
        EXPECT_TRUE(run.out.empty());
    }
    // +80, -q80 and --format=png are accepted forms: the run goes on to an empty report.
    for (const std::vector<std::string>& extra :
         std::vector<std::vector<std::string>>{{"-q", "+80"}, {"-q80"}, {"--format=png"}, {"-fwebp", "-pmax"}}) {
        // The input folder is empty, so each accepted form ends in a report with zero counts.
        std::vector<std::string> args = {"compress", "-i", dir / "in", "-o", dir / "out"};
        args.insert(args.end(), extra.begin(), extra.end());
        const EngineRun run = run_engine(args);
        EXPECT_EQ(run.status, 0) << extra.front() << run.err;
        EXPECT_EQ(run.out, "{\"total\":0,\"success\":0,\"failed\":0,\"files\":[]}\n");
    }
}

}  // namespace
}  // namespace engine::test
