#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

/// The text of `bytes` with every ill-formed UTF-8 sequence replaced by U+FFFD, one
/// replacement per maximal ill-formed subpart (the way Unicode recommends).
std::string lossy_utf8(std::string_view bytes);

/// A path as text for messages and the report: its bytes, repaired as `lossy_utf8` does.
std::string display_path(const std::filesystem::path& path);

}  // namespace engine
