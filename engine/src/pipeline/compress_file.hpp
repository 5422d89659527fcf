#pragma once

#include <filesystem>

#include "error.hpp"
#include "report/compression_report.hpp"
#include "types.hpp"

namespace engine {

class OutputGuard;

/// Compresses one input below the output folder, mirroring its sub-folder under `base`,
/// and returns its report entry, or the one line that tells why it failed. With a guard,
/// an output that would replace an input of the run is refused and writers of one output
/// path take turns.
Result<FileResult> compress_file(const std::filesystem::path& input, const std::filesystem::path& base,
                                 const CompressArgs& args, OutputGuard* guard = nullptr);

}  // namespace engine
