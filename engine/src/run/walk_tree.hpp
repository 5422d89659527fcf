#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>

namespace engine {

/// A folder told apart by device and inode, whatever path reaches it.
struct FolderIdentity {
    dev_t device;
    ino_t inode;
};

/// Visits every entry below `root` in pre-order (a folder's entries in the order the file
/// system lists them, each sub-folder's contents right after the sub-folder itself), with
/// symbolic links followed and no depth limit; `status` is the entry's, links followed.
/// Entries that cannot be read (a folder that cannot be listed, a dangling link) and links
/// back to a folder being walked (by device and inode of its ancestors) are skipped
/// silently. Paths are `root` joined with the names found. Nothing is visited when `root`
/// is not a folder. A folder with the identity `skip` (the run's output folder, reached
/// through a link) is neither visited nor entered.
void walk_tree(const std::filesystem::path& root,
               const std::function<void(const std::filesystem::path& path, const struct stat& status)>& visit,
               std::optional<FolderIdentity> skip = std::nullopt);

}  // namespace engine
