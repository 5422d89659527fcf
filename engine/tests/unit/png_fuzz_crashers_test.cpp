// Every input the PNG fuzz target ever broke on, kept in tests/fuzz/crashers/, replayed
// under the fuzz target's own check.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "png_fuzz_check.hpp"

namespace {

namespace fs = std::filesystem;

// Lists the regular files in the crashers directory, skipping subdirectories, sorted by name so
// the test order and names stay the same from run to run.
std::vector<std::string> crasher_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(FUZZ_CRASHERS_DIR))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class PngFuzzCrasher : public testing::TestWithParam<std::string> {};

TEST_P(PngFuzzCrasher, KeepsTheFuzzTargetsProperty) {
    const auto bytes = engine::test::read_file(fs::path(FUZZ_CRASHERS_DIR) / GetParam());
    EXPECT_EQ(engine::png::fuzz::check(bytes), nullptr);
}

// Test names may hold only letters, digits and underscores, so every other character becomes an
// underscore: "crash-01.png" becomes "crash_01_png".
INSTANTIATE_TEST_SUITE_P(Kept, PngFuzzCrasher, testing::ValuesIn(crasher_names()), [](const auto& tc) {
    std::string name = tc.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

}  // namespace
