#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "error.hpp"

namespace engine {

/// The system's text for an errno value.
std::string system_error_text(int error_number);

/// The folder and every missing parent, with permission bits 0777 before the file-creation
/// mask; an existing folder, or one made at the same time by another thread, is no error.
Result<void> create_dir_all(const std::filesystem::path& folder);

/// Size in bytes of the file a path names, symbolic links followed.
Result<std::uint64_t> file_size_of(const std::filesystem::path& path);

}  // namespace engine
