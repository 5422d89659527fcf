// What stands at the temporary name is never written through, and names at the length
// limit still get a temporary file.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "cli_support.hpp"
#include "fixtures.hpp"
#include "pipeline/names.hpp"
#include "pipeline/write_atomic.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

// The bytes every write in this file stores.
const std::vector<std::uint8_t> kBytes = {1, 2, 3, 4, 5, 6, 7};
// Content distinct from kBytes, so any write that went through a planted link would show up in the
// victim file.
const std::vector<std::uint8_t> kVictim = {9, 9, 9};

// name serves both as the printed case and as the suffix of the generated test name.
struct PlantedCase {
    const char* name;
    /// Puts something at `temporary`; `victim` is a file the write must leave alone.
    std::function<void(const fs::path& temporary, const fs::path& victim)> plant;
};

// Lets GoogleTest print a case by its name instead of the raw bytes of the std::function.
void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }

class PlantedAtTemporaryName : public testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedAtTemporaryName, IsReplacedNotWrittenThrough) {
    test::TempDir dir;
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "private");
    const fs::path victim = dir / "private" / "precious";
    test::write_file(victim, kVictim);
    const fs::path target = dir / "out" / "a.png";
    // temporary_path_for gives the same name write_atomic uses, so whatever is planted sits
    // exactly where the write puts its temporary.
    GetParam().plant(temporary_path_for(target), victim);

    // Each planted case must still end in success, with kBytes in a plain target and the victim
    // untouched.
    const auto written = write_atomic(target, kBytes);
    ASSERT_TRUE(written.has_value()) << written.error().message;
    EXPECT_EQ(*written, kBytes.size());
    EXPECT_EQ(test::read_file(victim), kVictim);
    EXPECT_EQ(test::read_file(target), kBytes);
    // symlink_status does not follow links, so a symlink left at the target fails here.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    // A count of one shows the target does not share its file with the hard-linked victim.
    EXPECT_EQ(fs::hard_link_count(target), 1u);
    // Only a.png remains, so nothing is left at the temporary name.
    EXPECT_EQ(test::files_below(dir / "out"), std::vector<std::string>{"a.png"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlantedAtTemporaryName,
    testing::Values(
        PlantedCase{"symbolic_link_to_a_file",
                    [](const fs::path& tmp, const fs::path& victim) { fs::create_symlink(victim, tmp); }},
        PlantedCase{"hard_link_to_a_file",
                    [](const fs::path& tmp, const fs::path& victim) { fs::create_hard_link(victim, tmp); }},
        PlantedCase{"dangling_link_into_another_folder",
                    [](const fs::path& tmp, const fs::path& victim) {
                        // Points at a file that does not exist yet in the private folder;
                        // following the link would create it.
                        fs::create_symlink(victim.parent_path() / "new", tmp);
                    }},
        PlantedCase{"stale_file_of_a_killed_run",
                    [](const fs::path& tmp, const fs::path&) { test::write_file(tmp, std::vector<std::uint8_t>(50, 3)); }},
        PlantedCase{"stale_file_without_write_permission",
                    [](const fs::path& tmp, const fs::path&) {
                        // With mode 0 the stale file cannot be opened for writing, yet the test
                        // expects success, so the write cannot depend on opening what stands
                        // there.
                        test::write_file(tmp, std::vector<std::uint8_t>(50, 3));
                        ::chmod(tmp.c_str(), 0);
                    }}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(WriteAtomic, DanglingLinkTargetIsNotCreated) {
    test::TempDir dir;
    fs::create_directories(dir / "out");
    const fs::path target = dir / "out" / "a.png";
    fs::create_symlink(dir / "created_through_link", temporary_path_for(target));
    ASSERT_TRUE(write_atomic(target, kBytes).has_value());
    EXPECT_FALSE(fs::exists(dir / "created_through_link"));
}

// Names up to the 255-byte limit; from 251 bytes on, ".{}.tmp" would not fit.
class LongName : public testing::TestWithParam<std::size_t> {};

// A name of exactly GetParam() bytes. At 255, the plain temporary 1 + 255 + 4 = 260 bytes would
// not fit, and only the final name may remain.
TEST_P(LongName, IsWrittenWithATemporaryNameThatFits) {
    test::TempDir dir;
    const std::string name = std::string(GetParam() - 4, 'n') + ".png";
    const auto written = write_atomic(dir / name, kBytes);
    ASSERT_TRUE(written.has_value()) << written.error().message;
    EXPECT_EQ(test::read_file(dir / name), kBytes);
    EXPECT_EQ(test::files_below(dir.path()), std::vector<std::string>{name});
}

// 250 is the longest name whose plain temporary fits: 1 + 250 + 4 = 255.
INSTANTIATE_TEST_SUITE_P(Table, LongName, testing::Values(250, 251, 252, 255));

TEST(TemporaryName, StaysHiddenAndWithinTheNameLimit) {
    const std::string fits(250, 'a');
    EXPECT_EQ(temporary_name_for(fits), "." + fits + ".tmp");
    // Two 251-byte names that differ only in their last byte, too long for the plain form.
    const std::string a = std::string(250, 'x') + "a", b = std::string(250, 'x') + "b";
    for (const std::string& name : {a, b, std::string(255, 'z')}) {
        const std::string tmp = temporary_name_for(name);
        EXPECT_LE(tmp.size(), 255u);
        EXPECT_EQ(tmp.front(), '.');
        EXPECT_TRUE(tmp.ends_with(".tmp")) << tmp;
    }
    // Long names that share their beginning keep apart.
    EXPECT_NE(temporary_name_for(a), temporary_name_for(b));
    // The cut never splits a UTF-8 sequence: "é" is two bytes.
    std::string accents;
    while (accents.size() < 255) accents += "\xC3\xA9";
    // 127 whole two-byte characters; 1 + 254 + 4 = 259 bytes forces a cut.
    accents.resize(254);
    const std::string tmp = temporary_name_for(accents);
    // The shortened form is checked to contain a '~', and the kept text runs from after the
    // leading dot up to it.
    const std::size_t before_hash = tmp.rfind('~');
    ASSERT_NE(before_hash, std::string::npos);
    // The kept bytes span indices 1 to before_hash - 1, which is before_hash - 1 bytes; an even
    // count means whole two-byte characters.
    EXPECT_EQ((before_hash - 1) % 2, 0u) << "cut inside a character";
}

}  // namespace
}  // namespace engine
