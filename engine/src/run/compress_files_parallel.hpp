#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "report/compression_report.hpp"
#include "types.hpp"

namespace engine {

/// Compresses every file of the list on the process-wide worker pool, one result slot per
/// file in list order; a failed file leaves its slot empty after its "Error processing"
/// line on standard error.
std::vector<std::optional<FileResult>> compress_files_parallel(const std::vector<std::filesystem::path>& files,
                                                               const std::filesystem::path& base,
                                                               const CompressArgs& args);

}  // namespace engine
