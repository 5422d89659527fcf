/*
 * Checks parse_quality against a table of strings, each with the number it should give or the
 * exact message it should fail with. A case with a non-negative value must parse to that value,
 * and a case with −1 must be refused with its reason. The cases show the text is read as a signed
 * 64-bit decimal before any range check. Within that width, an out-of-range number reports "not in
 * 0..=255". Past that width, it reports too large or too small.
 */
#include <gtest/gtest.h>

#include "cli/quality_value.hpp"

namespace engine {
namespace {

// One table row: the input text, the value it must parse to, and the message a refusal must carry.
struct QualityCase {
    const char* text;
    int value;           // -1 when refused
    const char* reason;  // the refusal's reason
};

class QualityParse : public ::testing::TestWithParam<QualityCase> {};

TEST_P(QualityParse, ReadsSignedDecimalInByteRange) {
    const QualityCase& c = GetParam();
    const auto parsed = parse_quality(c.text);
    // A negative value marks a case that must fail, so −1 works as a flag here and is never a
    // parsed result.
    if (c.value >= 0) {
        // Google Test evaluates the streamed message only when the assertion fails, so error() is
        // read only when the parse did fail.
        ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
        EXPECT_EQ(*parsed, c.value);
    } else {
        ASSERT_FALSE(parsed.has_value());
        // The message is compared as exact text, so any change to its wording breaks these cases.
        EXPECT_EQ(parsed.error().message, c.reason);
    }
}

// The 9223372036854775807 and 9223372036854775808 rows pin the boundary: the first fits 64 bits
// and fails the range check, the second overflows first. Mixed rows show that scanning stops at
// the first problem from the left.
INSTANTIATE_TEST_SUITE_P(
    Table, QualityParse,
    ::testing::Values(
        QualityCase{"80", 80, ""}, QualityCase{"+80", 80, ""}, QualityCase{"0", 0, ""}, QualityCase{"-0", 0, ""},
        QualityCase{"255", 255, ""}, QualityCase{"101", 101, ""}, QualityCase{"007", 7, ""},
        QualityCase{"256", -1, "256 is not in 0..=255"}, QualityCase{"+300", -1, "300 is not in 0..=255"},
        QualityCase{"-1", -1, "-1 is not in 0..=255"},
        QualityCase{"", -1, "cannot parse integer from empty string"},
        QualityCase{"abc", -1, "invalid digit found in string"},
        QualityCase{"8.5", -1, "invalid digit found in string"},
        QualityCase{"+", -1, "invalid digit found in string"}, QualityCase{"-", -1, "invalid digit found in string"},
        QualityCase{" 80", -1, "invalid digit found in string"},
        QualityCase{"80 ", -1, "invalid digit found in string"},
        QualityCase{"+-5", -1, "invalid digit found in string"},
        QualityCase{"9223372036854775807", -1, "9223372036854775807 is not in 0..=255"},
        QualityCase{"9223372036854775808", -1, "number too large to fit in target type"},
        QualityCase{"-9223372036854775808", -1, "-9223372036854775808 is not in 0..=255"},
        QualityCase{"-9223372036854775809", -1, "number too small to fit in target type"},
        // The first problem from the left decides.
        QualityCase{"99999999999999999999x", -1, "number too large to fit in target type"},
        QualityCase{"9x9999999999999999999", -1, "invalid digit found in string"}));

}  // namespace
}  // namespace engine
