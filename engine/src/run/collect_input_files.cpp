/*
 * Lists the input images. A regular input file is taken alone when supported. Otherwise walk_tree
 * visits the input, and every supported regular file it reports is kept. When the output exists as
 * a folder, walk_tree is told to skip it by device and inode.
 */
#include "run/collect_input_files.hpp"

#include "pipeline/names.hpp"
#include "run/walk_tree.hpp"

namespace engine {

std::vector<std::filesystem::path> collect_input_files(const std::filesystem::path& input,
                                                       const std::filesystem::path& output) {
    std::vector<std::filesystem::path> files;
    struct stat status {};
    // An input that cannot be stat'ed yields an empty list.
    if (::stat(input.c_str(), &status) != 0) return files;
    if (S_ISREG(status.st_mode)) {
        if (is_supported_image(input)) files.push_back(input);
        return files;
    }
    std::optional<FolderIdentity> skip;
    struct stat output_status {};
    if (!output.empty() && ::stat(output.c_str(), &output_status) == 0 && S_ISDIR(output_status.st_mode))
        skip = FolderIdentity{output_status.st_dev, output_status.st_ino};
    walk_tree(
        input,
        [&](const std::filesystem::path& path, const struct stat& entry) {
            if (S_ISREG(entry.st_mode) && is_supported_image(path)) files.push_back(path);
        },
        skip);
    return files;
}

}  // namespace engine
