/*
 * Tests write_atomic and create_dir_all in a temporary folder. A successful write replaces the
 * target and leaves only that file. A failed one returns the system's error text and leaves no
 * temporary file, and the existing content stays as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "cli_support.hpp"
#include "fixtures.hpp"
#include "pipeline/file_system.hpp"
#include "pipeline/write_atomic.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

const std::vector<std::uint8_t> kBytes = {1, 2, 3, 4, 5};

// The old 100-byte file is longer than kBytes, so reading back exactly kBytes shows it was
// replaced, not overwritten in place.
TEST(WriteAtomic, ReplacesTheTargetAndLeavesNoTemporary) {
    test::TempDir dir;
    test::write_file(dir / "a.webp", std::vector<std::uint8_t>(100, 9));
    ASSERT_TRUE(write_atomic(dir / "a.webp", kBytes).has_value());
    EXPECT_EQ(test::read_file(dir / "a.webp"), kBytes);
    EXPECT_EQ(test::files_below(dir.path()), std::vector<std::string>{"a.webp"});
}

// Renaming onto the non-empty folder fails with EISDIR. The message carries the "Atomic write
// failed: " prefix, and the temporary ".taken.png.tmp" is removed.
TEST(WriteAtomic, FailedRenameRemovesTheTemporaryAndKeepsWhatWasThere) {
    test::TempDir dir;
    fs::create_directories(dir / "taken.png" / "inside");  // a folder that is not empty cannot be replaced
    const auto written = write_atomic(dir / "taken.png", kBytes);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().message, "Atomic write failed: " + system_error_text(EISDIR));
    EXPECT_FALSE(fs::exists(dir / ".taken.png.tmp"));
    EXPECT_TRUE(fs::is_directory(dir / "taken.png" / "inside"));
}

// A missing parent fails before any rename, with the bare system text and no prefix; write_atomic
// does not create the folder.
TEST(WriteAtomic, FailedWriteGivesTheSystemText) {
    test::TempDir dir;
    const auto written = write_atomic(dir / "missing" / "a.png", kBytes);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().message, system_error_text(ENOENT));
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

// Existing folders and a trailing "/" are accepted. A file at the path gives EEXIST, and a path
// below a file gives ENOTDIR.
TEST(CreateDirAll, MakesParentsAndAcceptsExistingFolders) {
    test::TempDir dir;
    ASSERT_TRUE(create_dir_all(dir / "a" / "b" / "c").has_value());
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
    EXPECT_TRUE(create_dir_all(dir / "a" / "b").has_value());
    EXPECT_TRUE(create_dir_all((dir / "a").native() + "/").has_value());
    test::write_file(dir / "file", kBytes);
    const auto over_file = create_dir_all(dir / "file");
    ASSERT_FALSE(over_file.has_value());
    EXPECT_EQ(over_file.error().message, system_error_text(EEXIST));
    const auto below_file = create_dir_all(dir / "file" / "sub");
    ASSERT_FALSE(below_file.has_value());
    EXPECT_EQ(below_file.error().message, system_error_text(ENOTDIR));
}

}  // namespace
}  // namespace engine
