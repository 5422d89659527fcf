/*
 * Table-driven and plain tests check how the pipeline splits a path into file name, extension and
 * stem, and which names count as supported images. They also check the target kind a format and a
 * name give, and how output names, mirrored output folders, temporary paths, report text, parents,
 * prefixes and joins are formed. The Names table runs each path through path_parts::file_name
 * first, and asks for extension and stem only when a name exists. So rows whose last component is
 * "..", ".", "/" or empty stop after the name check. Most rows pin down one edge case each.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pipeline/names.hpp"
#include "pipeline/path_parts.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;
using std::nullopt;

// One row of the split table: file_name is nullopt when the path has no last name. The extension
// is nullopt when no dot after the first character starts one, and "" when the name ends in a dot,
// as in "name.".
struct NameCase {
    std::string path;
    std::optional<std::string> file_name;
    std::optional<std::string> extension;
    std::string stem;  // of the file name; empty when there is none
};

class Names : public ::testing::TestWithParam<NameCase> {};

TEST_P(Names, SplitTheLastComponent) {
    const NameCase& c = GetParam();
    const auto name = path_parts::file_name(c.path);
    // Converts the result to an optional string so it compares with the row; ASSERT ends the case
    // on a mismatch, so *name below is only read when the name matched.
    ASSERT_EQ(name ? std::optional<std::string>(*name) : nullopt, c.file_name);
    // Rows without a name end here, so their extension and stem fields are never compared.
    if (!name) return;
    const auto ext = path_parts::extension(*name);
    EXPECT_EQ(ext ? std::optional<std::string>(*ext) : nullopt, c.extension);
    EXPECT_EQ(path_parts::stem(*name), c.stem);
}

// The last dot splits the name unless it is the first character. ".png" has no extension, but
// "..png" gives "png" with stem ".". Trailing "/" and "/." are skipped, so "dir/a.png/." names
// "a.png". Doubled slashes are ignored.
INSTANTIATE_TEST_SUITE_P(Table, Names,
                         ::testing::Values(NameCase{"photo.png", "photo.png", "png", "photo"},
                                           NameCase{"in/x/photo.tar.png", "photo.tar.png", "png", "photo.tar"},
                                           NameCase{".hidden.png", ".hidden.png", "png", ".hidden"},
                                           NameCase{".png", ".png", nullopt, ".png"},
                                           NameCase{"..png", "..png", "png", "."},
                                           NameCase{"png", "png", nullopt, "png"},
                                           NameCase{"name.", "name.", "", "name"},
                                           NameCase{"a.png.bak", "a.png.bak", "bak", "a.png"},
                                           NameCase{"dir/sub/", "sub", nullopt, "sub"},
                                           NameCase{"dir/a.png/.", "a.png", "png", "a"},
                                           NameCase{"dir//a.png", "a.png", "png", "a"},
                                           NameCase{"dir/..", nullopt, nullopt, ""},
                                           NameCase{"..", nullopt, nullopt, ""},
                                           NameCase{".", nullopt, nullopt, ""},
                                           NameCase{"/", nullopt, nullopt, ""},
                                           NameCase{"", nullopt, nullopt, ""}));

// The extension, lower-cased, must be png, jpeg, jpg, webp or avif. ".png" and "png" have none,
// "a.png.bak" goes by "bak", and "dir/.." and "a.png/.." have no file name.
TEST(Names, SupportedImagesGoByLowerCasedExtension) {
    for (const char* yes : {"a.png", "A.PNG", "b.JpEg", "c.jpg", "d.webp", "e.AVIF", "dir/.hidden.png", "x.tar.png"}) {
        EXPECT_TRUE(is_supported_image(yes)) << yes;
    }
    for (const char* no : {".png", "png", "a.png.bak", "a.", "a.gif", "a.pn g", "dir/..", "a.tiff", "a.png/.."}) {
        EXPECT_FALSE(is_supported_image(no)) << no;
    }
}

// An explicit format decides the kind whatever the extension, even for "a" with none. Only Auto
// reads the extension, ignoring case, and maps jpg and jpeg alike. Other extensions, or none, give
// Unsupported.
TEST(Names, KindComesFromTheFormatOrUnderAutoFromTheExtension) {
    EXPECT_EQ(target_kind(OutputFormat::Webp, "a.png"), TargetKind::Webp);
    EXPECT_EQ(target_kind(OutputFormat::Png, "a.gif"), TargetKind::Png);
    EXPECT_EQ(target_kind(OutputFormat::Jpeg, "a"), TargetKind::Jpeg);
    EXPECT_EQ(target_kind(OutputFormat::Avif, "a.jpg"), TargetKind::Avif);
    EXPECT_EQ(target_kind(OutputFormat::Auto, "Photo.JPG"), TargetKind::Jpeg);
    EXPECT_EQ(target_kind(OutputFormat::Auto, "p.jpeg"), TargetKind::Jpeg);
    EXPECT_EQ(target_kind(OutputFormat::Auto, "p.PNG"), TargetKind::Png);
    EXPECT_EQ(target_kind(OutputFormat::Auto, "p.webp"), TargetKind::Webp);
    EXPECT_EQ(target_kind(OutputFormat::Auto, "p.avif"), TargetKind::Avif);
    EXPECT_EQ(target_kind(OutputFormat::Auto, "p.gif"), TargetKind::Unsupported);
    EXPECT_EQ(target_kind(OutputFormat::Auto, "noext"), TargetKind::Unsupported);
}

// name is nullopt when the input has no file name to keep or rename.
struct OutputNameCase {
    OutputFormat format;
    std::string input;
    std::optional<std::string> name;
};

class OutputName : public ::testing::TestWithParam<OutputNameCase> {};

// Under Auto the input's file name is kept as it is. Other formats put their suffix on the stem,
// so Jpeg turns "photo.jpeg" into "photo.jpg", and "name." becomes "name.webp".
TEST_P(OutputName, IsTheInputNameOrTheStemWithTheSuffix) {
    EXPECT_EQ(output_name(GetParam().format, GetParam().input), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutputName,
    ::testing::Values(OutputNameCase{OutputFormat::Auto, "in/Photo.JPG", "Photo.JPG"},
                      OutputNameCase{OutputFormat::Jpeg, "photo.jpeg", "photo.jpg"},
                      OutputNameCase{OutputFormat::Webp, "a.b.png", "a.b.webp"},
                      OutputNameCase{OutputFormat::Png, "x.jpg", "x.png"},
                      OutputNameCase{OutputFormat::Avif, ".hidden.png", ".hidden.avif"},
                      OutputNameCase{OutputFormat::Webp, "name.", "name.webp"},
                      // Ill-formed UTF-8 becomes U+FFFD in the name written.
                      OutputNameCase{OutputFormat::Auto, "in/bad\xff.png", "bad\xEF\xBF\xBD.png"},
                      OutputNameCase{OutputFormat::Webp, "in/bad\xff.png", "bad\xEF\xBF\xBD.webp"},
                      OutputNameCase{OutputFormat::Webp, "in/..", nullopt},
                      OutputNameCase{OutputFormat::Auto, "/", nullopt}));

// The input file, the input base it is measured from, the output root, and the folder expected for
// it.
struct FolderCase {
    std::string input;
    std::string base;
    std::string output;
    std::string folder;
};

class OutputFolder : public ::testing::TestWithParam<FolderCase> {};

// The input's parent, made relative to the base, is joined below the output root. For example,
// "in/x/y/z.png" with base "in" has parent "in/x/y", which strips to "x/y", giving "out/x/y". A
// parent that is not under the base, such as "elsewhere" or "./in/x", puts the file straight into
// the output root.
TEST_P(OutputFolder, MirrorsTheParentBelowTheBase) {
    EXPECT_EQ(output_folder_for(GetParam().input, GetParam().base, GetParam().output).native(), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(Table, OutputFolder,
                         ::testing::Values(FolderCase{"in/x/y/z.png", "in", "out", "out/x/y"},
                                           FolderCase{"in/z.png", "in", "out", "out"},
                                           FolderCase{"in//x/z.png", "in/", "out/", "out/x"},
                                           FolderCase{"/abs/in/x/z.png", "/abs/in", "/o", "/o/x"},
                                           FolderCase{"z.png", "", "out", "out"},
                                           FolderCase{"elsewhere/z.png", "in", "out", "out"},
                                           FolderCase{"./in/x/z.png", "in", "out", "out"}));

// The temporary is "." + name + ".tmp" in the target's own folder; a name that already starts with
// a dot gets a second one.
TEST(OutputFolder, TemporaryFileIsHiddenBesideTheTarget) {
    EXPECT_EQ(temporary_path_for("out/sub/a.webp").native(), "out/sub/.a.webp.tmp");
    EXPECT_EQ(temporary_path_for("a.png").native(), ".a.png.tmp");
    EXPECT_EQ(temporary_path_for("/o/.x.png").native(), "/o/..x.png.tmp");
}

// Paths inside the output folder are shown relative to it, whether or not the folder ends in "/".
// Ill-formed UTF-8 shows as U+FFFD. A path outside the folder is shown whole.
TEST(OutputFolder, ReportTextIsRelativeToTheOutputFolder) {
    EXPECT_EQ(report_file_text("out/x/y/z.png", "out"), "x/y/z.png");
    EXPECT_EQ(report_file_text("out/z.png", "out/"), "z.png");
    EXPECT_EQ(report_file_text("./z.png", "."), "z.png");
    EXPECT_EQ(report_file_text("out/\xff.png", "out"), "\xEF\xBF\xBD.png");
    EXPECT_EQ(report_file_text("/else/z.png", "out"), "/else/z.png");
}

// Purely lexical: "in/.." gives "in", and a single relative component gives "". Only "/" and ""
// have no parent.
TEST(PathParts, ParentDropsTheLastComponent) {
    EXPECT_EQ(path_parts::parent("in/x/z.png"), "in/x");
    EXPECT_EQ(path_parts::parent("z.png"), "");
    EXPECT_EQ(path_parts::parent("/z.png"), "/");
    EXPECT_EQ(path_parts::parent("./z.png"), ".");
    EXPECT_EQ(path_parts::parent("in/.."), "in");
    EXPECT_EQ(path_parts::parent("."), "");
    EXPECT_EQ(path_parts::parent("/"), nullopt);
    EXPECT_EQ(path_parts::parent(""), nullopt);
}

// Components are compared whole, after dropping doubled slashes and "." components, so "/a/bc" is
// not under "/a/b" and a relative path is never under an absolute one. join drops its first part
// when the second is absolute.
TEST(PathParts, PrefixesCompareWholeComponents) {
    EXPECT_EQ(path_parts::strip_prefix("/a/b/out", "/a/b"), "out");
    EXPECT_EQ(path_parts::strip_prefix("/a/b", "/a/b/"), "");
    EXPECT_EQ(path_parts::strip_prefix("/a/bc", "/a/b"), nullopt);
    EXPECT_EQ(path_parts::strip_prefix("a//b/./c", "a/b"), "c");
    EXPECT_EQ(path_parts::strip_prefix("a/b", "/a"), nullopt);
    EXPECT_EQ(path_parts::join("out", "x"), "out/x");
    EXPECT_EQ(path_parts::join("out/", "x"), "out/x");
    EXPECT_EQ(path_parts::join("", "x"), "x");
    EXPECT_EQ(path_parts::join("out", "/abs"), "/abs");
}

}  // namespace
}  // namespace engine
