#pragma once

#include "features/history/models/CompressionHistoryItem.hpp"
#include "features/history/screens/FileRevealer.hpp"

#include <QList>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace app::testing {

/// A history entry as a run of the main screen would have recorded it.
inline CompressionHistoryItem historyEntry(const QString& path, qint64 original, qint64 compressed, int percent,
                                           const QDateTime& when = QDateTime(QDate(2026, 3, 5), QTime(21, 7))) {
    CompressionHistoryItem item;
    item.fileName = path.section(QLatin1Char('/'), -1);
    item.filePath = path;
    item.originalSize = original;
    item.compressedSize = compressed;
    item.savedPercent = percent;
    item.timestamp = LocalTimestamp::fromDateTime(when);
    item.preset = QStringLiteral("balanced");
    item.quality = 70;
    return item;
}

/// The stored text of a history list.
inline std::string storedHistory(const QList<CompressionHistoryItem>& items) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const CompressionHistoryItem& item : items) {
        list.push_back(item.toJson());
    }
    return list.dump();
}

/// Records the files asked to be revealed; answers with `failure` when set.
class RecordingFileRevealer final : public FileRevealer {
public:
    QStringList revealed;
    std::optional<QString> failure;

    QCoro::Task<std::optional<QString>> reveal(QString path) override {
        revealed << path;
        co_return failure;
    }
};

}  // namespace app::testing
