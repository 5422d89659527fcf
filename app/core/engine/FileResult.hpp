#pragma once

#include <QString>
#include <QtGlobal>

#include <nlohmann/json.hpp>

namespace app {

/// One written file of a compression report, with what the app uses of it.
struct FileResult {
    /// Path of the output relative to the output folder given to the engine.
    QString file;
    qint64 originalBytes = 0;
    qint64 compressedBytes = 0;
    int savedPercent = 0;
    bool sizeIncreased = false;
    bool alphaWarning = false;

    /// Reads one `files` element. Every key is required with its type (integers without a
    /// fraction), except the two flags, which may be absent or null and then read false;
    /// unknown keys are ignored. Throws std::invalid_argument naming the bad key.
    static FileResult fromJson(const nlohmann::json& json);

    bool operator==(const FileResult&) const = default;
};

}  // namespace app
