#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "report/compression_report.hpp"
#include "types.hpp"

namespace engine {

/// For each file, the index of an earlier file of the list whose output path is the same
/// (the first one in list order keeps it); none for a file whose output is its own.
std::vector<std::optional<std::size_t>> find_output_collisions(const std::vector<std::filesystem::path>& files,
                                                              const std::filesystem::path& base,
                                                              const CompressArgs& args);

/// Compresses every file of the list on the process-wide worker pool, one result slot per
/// file in list order; a failed file leaves its slot empty after its "Error processing"
/// line on standard error. A file whose output an earlier file of the list already has
/// fails without being compressed. Fewer workers are used when threads are short.
std::vector<std::optional<FileResult>> compress_files_parallel(const std::vector<std::filesystem::path>& files,
                                                               const std::filesystem::path& base,
                                                               const CompressArgs& args);

}  // namespace engine
