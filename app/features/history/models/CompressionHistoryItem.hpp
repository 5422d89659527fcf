#pragma once

#include "core/util/LocalTimestamp.hpp"

#include <QString>
#include <QtGlobal>

#include <nlohmann/json.hpp>

namespace app {

/// One output file that a queue run wrote; immutable.
struct CompressionHistoryItem {
    /// The output's name as the compression report gives it.
    QString fileName;
    /// Full path of the output file in the output folder ("" when unknown).
    QString filePath;
    qint64 originalSize = 0;
    qint64 compressedSize = 0;
    int savedPercent = 0;
    LocalTimestamp timestamp = LocalTimestamp::fromMicrosecondsSinceEpoch(0);
    /// The preset's name.
    QString preset;
    int quality = 0;

    /// Reads one stored object; every key but `filePath` is required with its type.
    /// Throws std::invalid_argument naming what is wrong.
    static CompressionHistoryItem fromJson(const nlohmann::ordered_json& json);
    /// The keys in field order; the time stamp as local time without a zone.
    nlohmann::ordered_json toJson() const;

    bool operator==(const CompressionHistoryItem&) const = default;
};

}  // namespace app
