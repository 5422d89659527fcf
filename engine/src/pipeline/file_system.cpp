/*
 * Wraps stat, mkdir and strerror_r so that filesystem failures come back as Result errors that
 * carry the system's text for errno.
 */
#include "pipeline/file_system.hpp"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "pipeline/path_parts.hpp"

namespace engine {

namespace fs = std::filesystem;

std::string system_error_text(int error_number) {
    // The returned text is copied into the std::string before buffer goes out of scope.
    char buffer[256];
    // GNU strerror_r returns the text, possibly not in the buffer.
    return ::strerror_r(error_number, buffer, sizeof buffer);
}

namespace {

bool is_folder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int make_folders(const std::string& path) {
    if (path.empty()) return 0;
    // Tries the folder itself first and climbs to its parent only on ENOENT. For "a/b/c" with only
    // "a" present, mkdir of "a/b/c" fails with ENOENT, "a/b" is made, and then "a/b/c" is retried.
    if (::mkdir(path.c_str(), 0777) == 0) return 0;
    int error = errno;
    // Any other error, such as EEXIST, counts as success if a folder stands there now.
    if (error != ENOENT) return is_folder(path) ? 0 : error;
    const auto parent = path_parts::parent(path);
    if (!parent) return error;
    if (const int parent_error = make_folders(std::string(*parent)); parent_error != 0) return parent_error;
    if (::mkdir(path.c_str(), 0777) == 0) return 0;
    error = errno;
    return is_folder(path) ? 0 : error;
}

}  // namespace

Result<void> create_dir_all(const fs::path& folder) {
    if (const int error = make_folders(folder.native()); error != 0) return fail(system_error_text(error));
    return {};
}

Result<std::uint64_t> file_size_of(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return fail(system_error_text(errno));
    return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace engine
