#include "run/collect_input_files.hpp"

#include "pipeline/names.hpp"
#include "run/walk_tree.hpp"

namespace engine {

std::vector<std::filesystem::path> collect_input_files(const std::filesystem::path& input) {
    std::vector<std::filesystem::path> files;
    struct stat status {};
    if (::stat(input.c_str(), &status) != 0) return files;
    if (S_ISREG(status.st_mode)) {
        if (is_supported_image(input)) files.push_back(input);
        return files;
    }
    walk_tree(input, [&](const std::filesystem::path& path, const struct stat& entry) {
        if (S_ISREG(entry.st_mode) && is_supported_image(path)) files.push_back(path);
    });
    return files;
}

}  // namespace engine
