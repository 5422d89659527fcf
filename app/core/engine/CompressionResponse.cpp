/*
 * Turns a decoded compression report into a CompressionResponse through the shared typed reads,
 * failing with std::invalid_argument at the first bad key.
 */
#include "core/engine/CompressionResponse.hpp"

#include "core/engine/ReportFields.hpp"

namespace app {

CompressionResponse CompressionResponse::fromJson(const nlohmann::json& json) {
    using namespace report;
    requireObject(json, "report");
    requireInteger(json, "total");
    CompressionResponse response;
    response.success = requireInt(json, "success");
    requireInteger(json, "failed");
    const nlohmann::json& files = requireKey(json, "files");
    // An empty list is accepted and gives a report with no files.
    if (!files.is_array()) {
        throw std::invalid_argument("\"files\" is not a list");
    }
    for (const nlohmann::json& entry : files) {
        // The first bad entry throws out of the whole report; no partial result is returned.
        response.files.append(FileResult::fromJson(entry));
    }
    return response;
}

}  // namespace app
