/*
 * Reads one file entry of a report into a FileResult through the shared typed reads, throwing
 * std::invalid_argument at the first bad key.
 */
#include "core/engine/FileResult.hpp"

#include "core/engine/ReportFields.hpp"

namespace app {

FileResult FileResult::fromJson(const nlohmann::json& json) {
    using namespace report;
    requireObject(json, "file entry");
    FileResult result;
    result.file = QString::fromStdString(requireText(json, "file"));
    result.originalBytes = requireInteger(json, "original_bytes");
    result.compressedBytes = requireInteger(json, "compressed_bytes");
    // The kilobyte keys must be valid integers, but their values are not kept.
    requireInteger(json, "original_kb");
    requireInteger(json, "compressed_kb");
    // Must fit an int; a negative value passes.
    result.savedPercent = requireInt(json, "saved_percent");
    result.sizeIncreased = optionalFlag(json, "size_increased");
    result.alphaWarning = optionalFlag(json, "alpha_warning");
    return result;
}

}  // namespace app
