/*
 * Walks a folder tree depth-first with an explicit stack of frames instead of recursion. Each
 * frame holds a folder's path, its names read up front, the index of the next name, and the
 * folder's device and inode. stat follows links, and comparing a sub-folder's identity against
 * every frame on the stack catches a link that leads back to a folder still being walked.
 */
#include "run/walk_tree.hpp"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/path_parts.hpp"

namespace engine {

namespace {

// next indexes names; device and inode let later sub-folders be matched against this folder as an
// ancestor.
struct Frame {
    std::string path;
    std::vector<std::string> names;
    std::size_t next = 0;
    dev_t device;
    ino_t inode;
};

/// The folder's entry names, in listing order, read at once so that no folder stays open
/// while its sub-folders are walked; none when it cannot be opened.
std::optional<std::vector<std::string>> list_folder(const std::string& path) {
    DIR* folder = ::opendir(path.c_str());
    if (!folder) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder)) {
        // These two would lead back to the folder itself or its parent and loop the walk.
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    return names;
}

}  // namespace

void walk_tree(const std::filesystem::path& root,
               const std::function<void(const std::filesystem::path&, const struct stat&)>& visit,
               std::optional<FolderIdentity> skip) {
    struct stat root_status {};
    // stat follows links, so a root that is a link to a folder is walked as well.
    if (::stat(root.c_str(), &root_status) != 0 || !S_ISDIR(root_status.st_mode)) return;
    auto root_names = list_folder(root.native());
    if (!root_names) return;

    std::vector<Frame> stack;
    stack.push_back(Frame{root.native(), std::move(*root_names), 0, root_status.st_dev, root_status.st_ino});
    while (!stack.empty()) {
        // A reference into the vector, not used after push_back, which may reallocate; it is taken
        // afresh each turn.
        Frame& top = stack.back();
        if (top.next == top.names.size()) {
            stack.pop_back();
            continue;
        }
        // next is advanced before the entry is handled, so a skipped or failing entry is never
        // retried.
        std::string path = path_parts::join(top.path, top.names[top.next++]);
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) continue;
        if (!S_ISDIR(status.st_mode)) {
            visit(std::filesystem::path(path), status);
            continue;
        }
        const bool is_ancestor = std::any_of(stack.begin(), stack.end(), [&](const Frame& frame) {
            return frame.device == status.st_dev && frame.inode == status.st_ino;
        });
        if (is_ancestor) continue;
        // Checked before visit and before listing, so this folder is neither reported nor
        // descended into.
        if (skip && skip->device == status.st_dev && skip->inode == status.st_ino) continue;
        visit(std::filesystem::path(path), status);
        auto names = list_folder(path);
        if (!names) continue;
        stack.push_back(Frame{std::move(path), std::move(*names), 0, status.st_dev, status.st_ino});
    }
}

}  // namespace engine
