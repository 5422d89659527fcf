#pragma once

#include <filesystem>
#include <vector>

namespace engine {

/// The input list: the input itself when it is a supported file, else every supported
/// regular file below it in walk order (never sorted); empty for anything else.
std::vector<std::filesystem::path> collect_input_files(const std::filesystem::path& input);

}  // namespace engine
