#pragma once

#include <filesystem>

#include "error.hpp"
#include "report/compression_report.hpp"
#include "types.hpp"

namespace engine {

/// Everything after the argument checks: refuses an output folder equal to or inside the
/// input, collects the inputs, makes the output folder (only when there is something to
/// write), compresses in parallel and builds the report. The error is the line printed
/// after "Compression failed: ".
Result<CompressionResponse> run_compress(const CompressArgs& args);

/// The folder outputs are mirrored from: the input when it is a folder, else its parent
/// ("" for a bare name), else the input itself.
std::filesystem::path base_folder(const std::filesystem::path& input);

/// The output's canonical form equals the input's or lies inside it, by components; a path
/// that cannot be resolved is compared as given.
bool output_inside_input(const std::filesystem::path& input, const std::filesystem::path& output);

}  // namespace engine
