#include <gtest/gtest.h>

#include <filesystem>

#include "cli_support.hpp"
#include "run/run_compress.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

TEST(BaseFolder, IsTheFolderInputOrTheFileInputsParent) {
    test::TempDir dir;
    fs::create_directories(dir / "in");
    EXPECT_EQ(base_folder(dir / "in"), dir / "in");
    EXPECT_EQ(base_folder(dir / "in" / "x.png").native(), (dir / "in").native());
    EXPECT_EQ(base_folder("x.png").native(), "");
    EXPECT_EQ(base_folder("/").native(), "/");
    EXPECT_EQ(base_folder("./x.png").native(), ".");
}

TEST(OutputInsideInput, ComparesResolvedFormsByComponents) {
    test::TempDir dir;
    const fs::path in = dir / "a" / "b";
    fs::create_directories(in / "out");
    fs::create_directories(dir / "a" / "bc");
    fs::create_directory_symlink(in, dir / "link");
    EXPECT_TRUE(output_inside_input(in, in));
    EXPECT_TRUE(output_inside_input(in, in / "out"));
    EXPECT_TRUE(output_inside_input(in, dir / "link" / "out"));    // through a link, once it exists
    EXPECT_TRUE(output_inside_input(in, in / "out" / ".." / "out"));
    EXPECT_TRUE(output_inside_input(dir / "link", in / "out"));
    EXPECT_FALSE(output_inside_input(in, dir / "a" / "bc"));
    EXPECT_FALSE(output_inside_input(in, dir / "a"));
    // Not there yet and spelled through the link: compared as given, so not refused.
    EXPECT_FALSE(output_inside_input(in, dir / "link" / "new"));
    EXPECT_TRUE(output_inside_input(in, in / "new"));  // spelled like the resolved input
}

}  // namespace
}  // namespace engine
