/*
 * Tests the command-line parser by giving it argument lists and checking what comes back. Refused
 * input must give a ParseExit with status 2 on stderr, made of an error line, a usage block and a
 * hint to try --help. A help request gives help text; an accepted command gives a Cli whose
 * CompressArgs hold the values and their defaults (quality 80, format auto, preset balanced). The
 * last test checks that each value-name list agrees with its parse and name functions and with
 * enum order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.hpp"
#include "cli/value_names.hpp"

namespace engine {
namespace {

// Puts a program path in front as argv[0], so the cases list only real arguments. The expected
// texts say "engine", the path's last part. Each call builds a fresh CLI.
ParseOutcome parse(std::vector<std::string> args) {
    args.insert(args.begin(), "/opt/tools/engine");
    return parse_command_line(build_cli(), args);
}

// With no newline, find returns npos, and substr(0, npos) keeps the whole text.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

struct RefusalCase {
    std::vector<std::string> args;
    std::string first_line;  // the "error: …" line
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

// Only the first line is compared exactly. The usage block just has to appear somewhere after a
// blank line, and the hint must end the text, so the detail lines between them can change without
// breaking this test.
TEST_P(Refusal, GivesErrorLineUsageAndHintWithStatus2) {
    const auto outcome = parse(GetParam().args);
    ASSERT_TRUE(std::holds_alternative<ParseExit>(outcome));
    const auto& exit = std::get<ParseExit>(outcome);
    EXPECT_EQ(exit.status, 2);
    EXPECT_EQ(exit.stream, ParseExit::Stream::Stderr);
    EXPECT_EQ(first_line(exit.text), GetParam().first_line);
    EXPECT_NE(exit.text.find("\n\nUsage: engine "), std::string::npos) << exit.text;
    EXPECT_TRUE(exit.text.ends_with("\n\nFor more information, try '--help'.\n")) << exit.text;
}


// Builds the smallest accepted command and appends `extra` at the end, so the appended part is a
// case's only fault. For example, good_with({"-q", "256"}) gives compress -i in -o out -q 256.
std::vector<std::string> good_with(std::vector<std::string> extra) {
    std::vector<std::string> args = {"compress", "-i", "in", "-o", "out"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// The quality errors report the parser's 0..=255 range even though the placeholder says 1-100.
// "--bogus=3" is reported without its "=3". Anything after "--" is still refused as a positional.
// The options --version and -V don't exist at any level. Global-looking options placed before the
// subcommand are refused. An empty value ("", "--input=", "-o=") counts as no value, as does an
// option followed by another option.
INSTANTIATE_TEST_SUITE_P(
    Table, Refusal,
    ::testing::Values(
        RefusalCase{{"compress"}, "error: the following required arguments were not provided:"},
        RefusalCase{{"compress", "-i", "in"}, "error: the following required arguments were not provided:"},
        RefusalCase{good_with({"-q", "256"}), "error: invalid value '256' for '--quality <1-100>': 256 is not in 0..=255"},
        RefusalCase{good_with({"--quality=-1"}), "error: invalid value '-1' for '--quality <1-100>': -1 is not in 0..=255"},
        RefusalCase{good_with({"-q", "8.5"}), "error: invalid value '8.5' for '--quality <1-100>': invalid digit found in string"},
        RefusalCase{good_with({"-q", "abc"}), "error: invalid value 'abc' for '--quality <1-100>': invalid digit found in string"},
        RefusalCase{good_with({"--quality="}),
                    "error: invalid value '' for '--quality <1-100>': cannot parse integer from empty string"},
        RefusalCase{good_with({"-f", "PNG"}), "error: invalid value 'PNG' for '--format <FORMAT>'"},
        RefusalCase{good_with({"--format", "jpg"}), "error: invalid value 'jpg' for '--format <FORMAT>'"},
        RefusalCase{good_with({"-p", "Balanced"}), "error: invalid value 'Balanced' for '--preset <PRESET>'"},
        RefusalCase{good_with({"--bogus"}), "error: unexpected argument '--bogus' found"},
        RefusalCase{good_with({"--bogus=3"}), "error: unexpected argument '--bogus' found"},
        RefusalCase{good_with({"-x"}), "error: unexpected argument '-x' found"},
        RefusalCase{good_with({"extra"}), "error: unexpected argument 'extra' found"},
        RefusalCase{good_with({"--", "extra"}), "error: unexpected argument 'extra' found"},
        RefusalCase{good_with({"--version"}), "error: unexpected argument '--version' found"},
        RefusalCase{good_with({"-V"}), "error: unexpected argument '-V' found"},
        RefusalCase{{"--version"}, "error: unexpected argument '--version' found"},
        RefusalCase{{"-V"}, "error: unexpected argument '-V' found"},
        RefusalCase{{"--input", "in", "compress"}, "error: unexpected argument '--input' found"},
        RefusalCase{{"-i", "in", "compress"}, "error: unexpected argument '-i' found"},
        RefusalCase{{"squash"}, "error: unrecognized subcommand 'squash'"},
        RefusalCase{{"help", "squash"}, "error: unrecognized subcommand 'squash'"},
        RefusalCase{{"--", "compress"}, "error: unexpected argument 'compress' found"},
        RefusalCase{good_with({"-i", "again"}), "error: the argument '--input <PATH>' cannot be used multiple times"},
        RefusalCase{good_with({"-q", "70", "--quality", "60"}),
                    "error: the argument '--quality <1-100>' cannot be used multiple times"},
        RefusalCase{{"compress", "-o", "out", "--input"}, "error: a value is required for '--input <PATH>' but none was supplied"},
        RefusalCase{{"compress", "--input", "--output", "out"},
                    "error: a value is required for '--input <PATH>' but none was supplied"},
        RefusalCase{{"compress", "--input", "", "-o", "out"},
                    "error: a value is required for '--input <PATH>' but none was supplied"},
        RefusalCase{{"compress", "--input=", "-o", "out"},
                    "error: a value is required for '--input <PATH>' but none was supplied"},
        RefusalCase{{"compress", "-i", "in", "-o="}, "error: a value is required for '--output <PATH>' but none was supplied"},
        RefusalCase{good_with({"-q"}), "error: a value is required for '--quality <1-100>' but none was supplied"}));

// The part before the first blank line carries the detail under the error line. It lists the
// missing options one per indented line, in declaration order, and gives the allowed names after
// an invalid enum value.
TEST(Refusal, ListsEveryMissingOptionAndThePossibleValues) {
    auto text = std::get<ParseExit>(parse({"compress"})).text;
    EXPECT_EQ(text.substr(0, text.find("\n\n")),
              "error: the following required arguments were not provided:\n  --input <PATH>\n  --output <PATH>");
    text = std::get<ParseExit>(parse(good_with({"-f", "PNG"}))).text;
    EXPECT_EQ(text.substr(0, text.find("\n\n")),
              "error: invalid value 'PNG' for '--format <FORMAT>'\n  [possible values: auto, png, jpeg, webp, avif]");
    text = std::get<ParseExit>(parse(good_with({"-p", "fast"}))).text;
    EXPECT_NE(text.find("  [possible values: web, balanced, max]\n"), std::string::npos);
}

// Calls parse_command_line directly, bypassing parse, to show that the usage line uses only the
// last part of argv[0] ("engine_x86_64"), not the whole path.
TEST(Refusal, NamesTheProgramAsStarted) {
    const std::vector<std::string> args = {"/Applications/Sablefin/engine_x86_64", "compress"};
    const ParseExit exit = std::get<ParseExit>(parse_command_line(build_cli(), args));
    EXPECT_NE(exit.text.find("Usage: engine_x86_64 compress [OPTIONS] --input <PATH> --output <PATH>\n"),
              std::string::npos)
        << exit.text;
}

struct HelpCase {
    std::vector<std::string> args;
    ParseExit::Stream stream;
    int status;
    bool command_help;  // the help of `compress` rather than the top help
};

class Help : public ::testing::TestWithParam<HelpCase> {};

// The expected text comes from the same top_help/command_help functions, so this test checks which
// help is chosen and where it goes. The next test pins the text itself. commands.at(0) is taken to
// be compress, the first command the top help lists.
TEST_P(Help, GoesToItsStreamWithItsStatus) {
    const auto outcome = parse(GetParam().args);
    ASSERT_TRUE(std::holds_alternative<ParseExit>(outcome));
    const auto& exit = std::get<ParseExit>(outcome);
    EXPECT_EQ(exit.stream, GetParam().stream);
    EXPECT_EQ(exit.status, GetParam().status);
    const std::string expected = GetParam().command_help ? command_help(build_cli().commands.at(0), "engine")
                                                         : top_help(build_cli(), "engine");
    EXPECT_EQ(exit.text, expected);
}

// An empty command line or a lone "--" prints the top help as an error (stderr, status 2). An
// explicit request prints to stdout with status 0. -h wins even when --output is still missing, as
// in the last case.
INSTANTIATE_TEST_SUITE_P(Table, Help,
                         ::testing::Values(HelpCase{{}, ParseExit::Stream::Stderr, 2, false},
                                           HelpCase{{"--"}, ParseExit::Stream::Stderr, 2, false},
                                           HelpCase{{"--help"}, ParseExit::Stream::Stdout, 0, false},
                                           HelpCase{{"-h"}, ParseExit::Stream::Stdout, 0, false},
                                           HelpCase{{"help"}, ParseExit::Stream::Stdout, 0, false},
                                           HelpCase{{"help", "compress"}, ParseExit::Stream::Stdout, 0, true},
                                           HelpCase{{"compress", "--help"}, ParseExit::Stream::Stdout, 0, true},
                                           HelpCase{{"compress", "-h"}, ParseExit::Stream::Stdout, 0, true},
                                           HelpCase{{"compress", "-i", "in", "-h"}, ParseExit::Stream::Stdout, 0, true}));

// The columns are padded to the longest entry plus two spaces. "-q, --quality <1-100>" is 21
// characters, so "-h, --help" (10) is followed by 13 spaces. In the top help, "compress" (8) pads
// "help" to 10. compress has no description, so its line ends after the name.
TEST(Help, ShowsAboutCommandsOptionsDefaultsAndPossibleValues) {
    EXPECT_EQ(top_help(build_cli(), "engine"),
              "Tarnwick compression engine\n\n"
              "Usage: engine <COMMAND>\n\n"
              "Commands:\n"
              "  compress\n"
              "  help      Print this message or the help of the given subcommand(s)\n\n"
              "Options:\n"
              "  -h, --help  Print help\n");
    EXPECT_EQ(command_help(build_cli().commands.at(0), "engine"),
              "Usage: engine compress [OPTIONS] --input <PATH> --output <PATH>\n\n"
              "Options:\n"
              "  -i, --input <PATH>\n"
              "  -o, --output <PATH>\n"
              "  -q, --quality <1-100>  [default: 80]\n"
              "  -f, --format <FORMAT>  [default: auto] [possible values: auto, png, jpeg, webp, avif]\n"
              "  -p, --preset <PRESET>  [default: balanced] [possible values: web, balanced, max]\n"
              "  -h, --help             Print help\n");
}

struct AcceptCase {
    std::vector<std::string> args;
    std::string input;
    std::string output;
    int quality;
    OutputFormat format;
    CompressionPreset preset;
};

class Accept : public ::testing::TestWithParam<AcceptCase> {};

// Reaches the CompressArgs through the Cli's command variant, which must hold Compress. native()
// compares the raw path string, so the path is expected back byte for byte, unnormalised. A failed
// parse prints its exit text.
TEST_P(Accept, FillsTheArgumentsAndDefaults) {
    const auto outcome = parse(GetParam().args);
    ASSERT_TRUE(std::holds_alternative<Cli>(outcome)) << std::get<ParseExit>(outcome).text;
    const CompressArgs& args = std::get<Compress>(std::get<Cli>(outcome).command).args;
    EXPECT_EQ(args.input.native(), GetParam().input);
    EXPECT_EQ(args.output.native(), GetParam().output);
    EXPECT_EQ(args.quality, GetParam().quality);
    EXPECT_EQ(args.format, GetParam().format);
    EXPECT_EQ(args.preset, GetParam().preset);
}

// These cases show attached short values ("-q80", "-pweb"), "-q=75" with the "=" dropped, and
// "--input=x=y" split only at the first "=". A leading "+" is accepted on numbers, and options may
// come in any order.
INSTANTIATE_TEST_SUITE_P(
    Table, Accept,
    ::testing::Values(
        AcceptCase{{"compress", "-i", "in", "-o", "out"}, "in", "out", 80, OutputFormat::Auto, CompressionPreset::Balanced},
        // The app's own order, all in long form.
        AcceptCase{{"compress", "--input", "a b.png", "--output", "o", "--quality", "70", "--preset", "max", "--format", "webp"},
                   "a b.png", "o", 70, OutputFormat::Webp, CompressionPreset::Max},
        AcceptCase{{"compress", "--format=png", "-q80", "-pweb", "-o", "out", "-i", "in"}, "in", "out", 80,
                   OutputFormat::Png, CompressionPreset::Web},
        AcceptCase{{"compress", "-q=75", "-f", "jpeg", "--input=x=y", "--output=./o/"}, "x=y", "./o/", 75,
                   OutputFormat::Jpeg, CompressionPreset::Balanced},
        // The parser lets 0 and 101..255 through; the run refuses them.
        AcceptCase{{"compress", "-i", "in", "-o", "out", "-q", "0"}, "in", "out", 0, OutputFormat::Auto,
                   CompressionPreset::Balanced},
        AcceptCase{{"compress", "-i", "in", "-o", "out", "-q", "+255", "-f", "avif"}, "in", "out", 255,
                   OutputFormat::Avif, CompressionPreset::Balanced},
        // A single "-" is a value, and "--" at the end is fine.
        AcceptCase{{"compress", "-i", "-", "-o", "out", "--"}, "-", "out", 80, OutputFormat::Auto,
                   CompressionPreset::Balanced},
        // Any bytes make a path.
        AcceptCase{{"compress", "-i", "bad\xff\xfe.png", "-o", "\"q\\uote\""}, "bad\xff\xfe.png", "\"q\\uote\"", 80,
                   OutputFormat::Auto, CompressionPreset::Balanced}));

// Relies on OutputFormat values 0..4 following the order of the possible-values list, with parse
// and name being inverses over it. Matching is exact and case-sensitive with no trimming, so
// "PNG", " png" and "" are all refused.
TEST(ValueNames, AreExactAndInDeclarationOrder) {
    const auto formats = output_format_possible_values();
    ASSERT_EQ(formats.size(), 5u);
    for (std::size_t i = 0; i < formats.size(); ++i) {
        EXPECT_EQ(parse_output_format(formats[i]), static_cast<OutputFormat>(i));
        EXPECT_EQ(output_format_name(static_cast<OutputFormat>(i)), formats[i]);
    }
    const auto presets = preset_possible_values();
    ASSERT_EQ(presets.size(), 3u);
    EXPECT_EQ(presets[0], "web");
    EXPECT_EQ(presets[1], "balanced");
    EXPECT_EQ(presets[2], "max");
    EXPECT_EQ(parse_preset("max"), CompressionPreset::Max);
    for (const char* refused : {"PNG", "Png", "jpg", "JPEG", "", " png", "auto "}) EXPECT_FALSE(parse_output_format(refused));
    for (const char* refused : {"Balanced", "WEB", "default", ""}) EXPECT_FALSE(parse_preset(refused));
}

}  // namespace
}  // namespace engine
