#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

/// One written output file, as the report lists it.
struct FileResult {
    std::string file;  ///< output path relative to the output folder, valid UTF-8
    std::uint64_t original_bytes = 0;
    std::uint64_t compressed_bytes = 0;
    std::uint64_t original_kb = 0;
    std::uint64_t compressed_kb = 0;
    std::uint64_t saved_percent = 0;
    bool size_increased = false;
    bool alpha_warning = false;

    bool operator==(const FileResult&) const = default;
};

/// One run's outcome: the counts and the written files in input order.
struct CompressionResponse {
    std::uint64_t total = 0;
    std::uint64_t success = 0;
    std::uint64_t failed = 0;
    std::vector<FileResult> files;
};

/// Fills the derived numbers (kilobytes rounded down, whole saved percent, growth flag)
/// from the two byte counts.
FileResult make_file_result(std::string file, std::uint64_t original_bytes, std::uint64_t compressed_bytes,
                            bool alpha_warning);

/// The report of a run from its result slots, one per input file; empty slots are failures.
CompressionResponse make_response(std::vector<std::optional<FileResult>> slots);

/// The compact JSON text of the report, without the closing line feed: members in fixed
/// order, no blanks, only '"', '\\' and control characters escaped.
std::string serialize_report(const CompressionResponse& response);

}  // namespace engine
