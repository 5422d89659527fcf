#pragma once

#include <filesystem>
#include <vector>

namespace engine {

/// The input list: the input itself when it is a supported file, else every supported
/// regular file below it in walk order (never sorted); empty for anything else. The
/// output folder, when it exists and a link inside the input leads to it, is not walked:
/// a run would otherwise take its own earlier outputs for inputs.
std::vector<std::filesystem::path> collect_input_files(const std::filesystem::path& input,
                                                       const std::filesystem::path& output = {});

}  // namespace engine
