#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cli_support.hpp"
#include "fixtures.hpp"
#include "run/collect_input_files.hpp"
#include "run/walk_tree.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> walk(const fs::path& root) {
    std::vector<std::string> seen;
    walk_tree(root, [&](const fs::path& path, const struct stat&) { seen.push_back(path.native()); });
    return seen;
}

/// The names of a folder in the order the file system lists them.
std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    while (const dirent* e = d ? ::readdir(d) : nullptr) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    if (d) ::closedir(d);
    return names;
}

void touch(const fs::path& path) { test::write_file(path, {1}); }

/// A tree with files, folders, a link to a sibling folder, links back to ancestors,
/// a dangling link and a link to itself.
class Tree : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path() / "root";
        fs::create_directories(root / "sub" / "deeper");
        for (const char* name : {"b.png", "a.png", "z.txt", "m.jpg", "k.webp", "c.avif"}) touch(root / name);
        touch(root / "sub" / "c.png");
        touch(root / "sub" / "deeper" / "d.png");
        fs::create_directory_symlink("sub", root / "link_to_sub");
        fs::create_directory_symlink(".", root / "loop");
        fs::create_directory_symlink("..", root / "sub" / "up");
        fs::create_directory_symlink("../..", root / "sub" / "deeper" / "top");
        fs::create_symlink("nowhere.png", root / "dangling.png");
        fs::create_symlink("self.png", root / "self.png");
        fs::create_symlink("a.png", root / "file_link.png");
    }

    test::TempDir dir;
    fs::path root;
};

TEST_F(Tree, FollowsLinksAndSkipsCyclesAndDanglingLinks) {
    const auto seen = walk(root);
    const std::set<std::string> got(seen.begin(), seen.end());
    EXPECT_EQ(got.size(), seen.size()) << "an entry was visited twice";
    const std::string r = root.native();
    const std::set<std::string> expected = {
        r + "/b.png", r + "/a.png", r + "/z.txt", r + "/m.jpg", r + "/k.webp", r + "/c.avif",
        r + "/sub", r + "/sub/c.png", r + "/sub/deeper", r + "/sub/deeper/d.png",
        r + "/link_to_sub", r + "/link_to_sub/c.png", r + "/link_to_sub/deeper", r + "/link_to_sub/deeper/d.png",
        r + "/file_link.png"};
    EXPECT_EQ(got, expected);
}

TEST_F(Tree, IsPreOrderInListingOrder) {
    const auto seen = walk(root);
    // Each folder's walked entries come in its listing order (unreadable ones left out) ...
    std::map<std::string, std::vector<std::string>> children;
    for (const auto& path : seen) children[fs::path(path).parent_path().native()].push_back(fs::path(path).filename());
    for (const auto& [folder, names] : children) {
        auto listed = listing(folder);
        std::erase_if(listed, [&](const std::string& n) { return std::find(names.begin(), names.end(), n) == names.end(); });
        EXPECT_EQ(names, listed) << folder;
    }
    // ... and everything below a folder follows it at once, before its next sibling.
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const std::string prefix = seen[i] + "/";
        std::size_t j = i + 1;
        while (j < seen.size() && seen[j].starts_with(prefix)) ++j;
        for (std::size_t k = j; k < seen.size(); ++k) EXPECT_FALSE(seen[k].starts_with(prefix)) << seen[k];
    }
}

TEST_F(Tree, InputListKeepsSupportedRegularFilesInWalkOrder) {
    fs::create_directory(root / "folder.png");  // a folder with an image's name is walked, not kept
    touch(root / "folder.png" / "inner.JPEG");
    ::mkfifo((root / "pipe.png").c_str(), 0644);  // not a regular file
    const auto files = collect_input_files(root);
    std::vector<std::string> got;
    for (const auto& f : files) got.push_back(f.native());
    std::vector<std::string> expected;
    for (const auto& path : walk(root)) {
        const auto name = fs::path(path).filename().native();
        if (fs::is_regular_file(path) && name != "z.txt") expected.push_back(path);
    }
    EXPECT_EQ(got, expected);
    EXPECT_NE(std::find(got.begin(), got.end(), (root / "folder.png" / "inner.JPEG").native()), got.end());
    EXPECT_EQ(std::find(got.begin(), got.end(), (root / "pipe.png").native()), got.end());
    EXPECT_EQ(std::find(got.begin(), got.end(), (root / "folder.png").native()), got.end());
}

TEST(InputList, SingleFileIsKeptOnlyWhenSupported) {
    test::TempDir dir;
    touch(dir / "one.PNG");
    touch(dir / "notes.txt");
    EXPECT_EQ(collect_input_files(dir / "one.PNG"), std::vector<fs::path>{dir / "one.PNG"});
    EXPECT_TRUE(collect_input_files(dir / "notes.txt").empty());
    EXPECT_TRUE(collect_input_files(dir / "missing.png").empty());
    fs::create_symlink(dir / "one.PNG", dir / "link.png");
    EXPECT_EQ(collect_input_files(dir / "link.png"), std::vector<fs::path>{dir / "link.png"});
    EXPECT_TRUE(walk(dir / "one.PNG").empty());
}

/// Makes permission bits count for this process while it lives: root drops its effective
/// user id to nobody, anyone else changes nothing.
class AsUnprivileged {
public:
    AsUnprivileged() {
        if (::geteuid() == 0) m_dropped = ::seteuid(test::kNobody) == 0;
        m_ok = ::geteuid() != 0;
    }
    ~AsUnprivileged() {
        if (m_dropped) (void)::seteuid(0);
    }
    bool ok() const { return m_ok; }

private:
    bool m_dropped = false;
    bool m_ok = false;
};

TEST(Walk, SkipsFolderThatCannotBeListed) {
    test::TempDir dir;
    const fs::path root = dir / "root";
    fs::create_directories(root / "locked");
    fs::create_directories(root / "open");
    touch(root / "locked" / "hidden.png");
    touch(root / "open" / "seen.png");
    fs::permissions(dir.path(), fs::perms::all);  // nobody must reach the tree
    fs::permissions(root / "locked", fs::perms::none);
    std::vector<std::string> seen;
    {
        AsUnprivileged unprivileged;
        if (!unprivileged.ok()) GTEST_SKIP() << "cannot give up root here, so permission bits do not count";
        seen = walk(root);
    }
    fs::permissions(root / "locked", fs::perms::owner_all);  // so that the folder can be removed
    const std::string r = root.native();
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{r + "/locked", r + "/open", r + "/open/seen.png"}));
}

TEST(Walk, NothingBelowAMissingRootOrAFile) {
    test::TempDir dir;
    EXPECT_TRUE(walk(dir / "missing").empty());
    touch(dir / "f.png");
    EXPECT_TRUE(walk(dir / "f.png").empty());
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(CollectInputFiles, SkipsTheOutputFolderReachedThroughALink) {
    test::TempDir dir;
    const fs::path in = dir / "in", out = dir / "out";
    fs::create_directories(in / "sub");
    fs::create_directories(out / "deep");
    touch(in / "a.png");
    touch(in / "sub" / "b.png");
    touch(out / "a.png");
    touch(out / "deep" / "c.png");
    fs::create_directory_symlink(out, in / "sub" / "to_out");
    // A second spelling of the output folder is the same folder.
    fs::create_directory_symlink(out, dir / "out_alias");

    for (const fs::path& output : {out, dir / "out_alias", fs::path(out.native() + "/.")}) {
        auto files = collect_input_files(in, output);
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<fs::path>{in / "a.png", in / "sub" / "b.png"})) << output;
    }
    // Without the output folder (or with one that does not exist yet) the link is walked.
    EXPECT_EQ(collect_input_files(in).size(), 4u);
    EXPECT_EQ(collect_input_files(in, dir / "absent").size(), 4u);
}

}  // namespace
}  // namespace engine
