/*
 * Pins down the report's JSON text and the figures behind it. Exact strings fix member order and
 * the lack of spaces. A table of file names checks which characters are escaped, and also parses
 * the text back with nlohmann::json. make_file_result's kilobyte and percent figures are checked
 * against the two byte sizes. make_response's counts are checked against its optional slots.
 * lossy_utf8 is checked for how it replaces ill-formed byte runs.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "report/compression_report.hpp"
#include "report/lossy_utf8.hpp"

namespace engine {
namespace {

// A default response serializes with zero counts and an empty files array, 45 characters in all.
TEST(Report, EmptyReportIs45Characters) {
    const std::string text = serialize_report(CompressionResponse{});
    EXPECT_EQ(text, R"({"total":0,"success":0,"failed":0,"files":[]})");
    EXPECT_EQ(text.size(), 45u);
}

// Shows that a nullopt slot counts as failed and writes no entry, that kilobytes round down (1200
// bytes gives 1) and that a larger output gives saved_percent 0. make_file_result's fourth
// argument becomes alpha_warning.
TEST(Report, MembersInFixedOrderWithoutBlanks) {
    const auto response = make_response({make_file_result("a.png", 2048, 1024, false), std::nullopt,
                                         make_file_result("sub/b.jpg", 1000, 1200, true)});
    EXPECT_EQ(serialize_report(response),
              R"({"total":3,"success":2,"failed":1,"files":[)"
              R"({"file":"a.png","original_bytes":2048,"compressed_bytes":1024,"original_kb":2,"compressed_kb":1,)"
              R"("saved_percent":50,"size_increased":false,"alpha_warning":false},)"
              R"({"file":"sub/b.jpg","original_bytes":1000,"compressed_bytes":1200,"original_kb":0,"compressed_kb":1,)"
              R"("saved_percent":0,"size_increased":true,"alpha_warning":true}]})");
}

struct EscapeCase {
    std::string file;
    std::string written;  // between the quotation marks
};

class Escaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escaping, OnlyQuotesBackslashesAndControlCharacters) {
    CompressionResponse response;
    response.files.push_back(make_file_result(GetParam().file, 1, 1, false));
    const std::string text = serialize_report(response);
    // The trailing comma is there because original_bytes always follows the file member, so the
    // match cannot stop short inside a longer escaped name.
    const std::string expected = "\"file\":\"" + GetParam().written + "\",";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    // Whatever it holds, the text is JSON that gives the name back.
    EXPECT_EQ(nlohmann::json::parse(text)["files"][0]["file"], GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Table, Escaping,
                         ::testing::Values(EscapeCase{"say \"hi\".png", R"(say \"hi\".png)"},
                                           EscapeCase{R"(back\slash.png)", R"(back\\slash.png)"},
                                           EscapeCase{"a/b/c.png", "a/b/c.png"},
                                           EscapeCase{"tab\tnl\ncr\rff\fbs\b.png", R"(tab\tnl\ncr\rff\fbs\b.png)"},
                                           EscapeCase{std::string("nul\x00x\x01\x1f.png", 11), R"(nul\u0000x\u0001\u001f.png)"},
                                           EscapeCase{"del\x7f.png", "del\x7f.png"},
                                           EscapeCase{"Bücher/日本.png", "Bücher/日本.png"},
                                           EscapeCase{"\xEF\xBF\xBD.png", "\xEF\xBF\xBD.png"}));

struct NumbersCase {
    std::uint64_t original;
    std::uint64_t compressed;
    std::uint64_t original_kb;
    std::uint64_t compressed_kb;
    std::uint64_t saved_percent;
    bool size_increased;
};

class Numbers : public ::testing::TestWithParam<NumbersCase> {};

TEST_P(Numbers, FollowFromTheTwoSizes) {
    const NumbersCase& c = GetParam();
    const FileResult r = make_file_result("f", c.original, c.compressed, false);
    EXPECT_EQ(r.original_kb, c.original_kb);
    EXPECT_EQ(r.compressed_kb, c.compressed_kb);
    EXPECT_EQ(r.saved_percent, c.saved_percent);
    EXPECT_EQ(r.size_increased, c.size_increased);
}

// Kilobytes are bytes / 1024 rounded down: 2047 gives 1. saved_percent rounds down too: 1000 to
// 333 saves 66.7%, giving 66. It is 0 when the size grows or the original is 0, so there is no
// division by zero. The UINT64_MAX rows require 100 and 50 without overflow. Equal sizes do not
// count as an increase.
INSTANTIATE_TEST_SUITE_P(Table, Numbers,
                         ::testing::Values(NumbersCase{2048, 1024, 2, 1, 50, false},
                                           NumbersCase{1000, 333, 0, 0, 66, false},
                                           NumbersCase{1000, 1200, 0, 1, 0, true},
                                           NumbersCase{1000, 1000, 0, 0, 0, false},
                                           NumbersCase{0, 0, 0, 0, 0, false},
                                           NumbersCase{0, 10, 0, 0, 0, true},
                                           NumbersCase{2047, 1023, 1, 0, 50, false},
                                           NumbersCase{100, 0, 0, 0, 100, false},
                                           NumbersCase{UINT64_MAX, 0, UINT64_MAX / 1024, 0, 100, false},
                                           NumbersCase{UINT64_MAX, UINT64_MAX / 2, UINT64_MAX / 1024,
                                                       UINT64_MAX / 2 / 1024, 50, false}));

// total counts every slot, failed counts the nullopt ones, and files keeps only the results, in
// slot order.
TEST(Report, CountsComeFromTheSlots) {
    const auto none = make_response({std::nullopt, std::nullopt});
    EXPECT_EQ(none.total, 2u);
    EXPECT_EQ(none.success, 0u);
    EXPECT_EQ(none.failed, 2u);
    EXPECT_TRUE(none.files.empty());
    const auto some = make_response({make_file_result("b", 1, 1, false), std::nullopt, make_file_result("a", 1, 1, false)});
    EXPECT_EQ(some.success, 2u);
    EXPECT_EQ(some.failed, 1u);
    ASSERT_EQ(some.files.size(), 2u);
    EXPECT_EQ(some.files[0].file, "b");  // input order, not sorted
    EXPECT_EQ(some.files[1].file, "a");
}

struct Utf8Case {
    std::string bytes;
    std::string text;
};

class LossyUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(LossyUtf8, ReplacesEachMaximalIllFormedPart) { EXPECT_EQ(lossy_utf8(GetParam().bytes), GetParam().text); }

// The UTF-8 bytes of U+FFFD, the replacement character.
const std::string R = "\xEF\xBF\xBD";

// Each maximal run that could start a valid sequence becomes one replacement. E6 97 before x is
// one run, and so is E6 97 before a complete E6 97 A5. Bytes that no valid sequence can continue
// from are replaced one by one: C0 never leads, ED cannot take A0, F4 cannot take 90, and a lone
// 80 is a continuation byte.
INSTANTIATE_TEST_SUITE_P(Table, LossyUtf8,
                         ::testing::Values(Utf8Case{"plain.png", "plain.png"}, Utf8Case{"Bücher", "Bücher"},
                                           Utf8Case{"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
                                           Utf8Case{"a\xff" "b", "a" + R + "b"},
                                           Utf8Case{"\xC3", R},                        // cut short at the end
                                           Utf8Case{"\xE6\x97" "x", R + "x"},           // one part, then x
                                           Utf8Case{"\xF0\x9F\x98", R},
                                           Utf8Case{"\xC0\xAF", R + R},                 // overlong: two parts
                                           Utf8Case{"\xED\xA0\x80", R + R + R},         // surrogate
                                           Utf8Case{"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
                                           Utf8Case{"\x80\x80", R + R},
                                           Utf8Case{"\xE6\x97\xE6\x97\xA5", R + "\xE6\x97\xA5"}));

}  // namespace
}  // namespace engine
