#pragma once

#include "core/engine/FileResult.hpp"

#include <QList>

#include <nlohmann/json.hpp>

namespace app {

/// A compression report of the engine or of the host's compression channel.
struct CompressionResponse {
    /// Number of files written.
    int success = 0;
    /// In report order.
    QList<FileResult> files;

    /// Reads the decoded report object; `total` and `failed` are checked for type only.
    /// Throws std::invalid_argument naming the bad key.
    static CompressionResponse fromJson(const nlohmann::json& json);

    bool operator==(const CompressionResponse&) const = default;
};

}  // namespace app
