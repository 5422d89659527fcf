#pragma once

#include "core/util/LocalTimestamp.hpp"
#include "features/history/models/CompressionHistoryItem.hpp"

#include <QColor>
#include <QString>
#include <QtGlobal>

namespace app {

/// The texts and looks a history row and the statistics derive from an entry; pure, so
/// they are tested without widgets.
namespace historytexts {

/// "1 item", "2 items", "0 items".
QString countHeader(int count);

/// "1.2 MB → 310.4 KB • balanced • Q70": both sizes as people read them, the preset as
/// stored.
QString sizeLine(const CompressionHistoryItem& item);

/// "Mar 5, 2026 • 9:07 PM": the entry's local time in US English, whatever the system
/// locale is.
QString dateLine(const LocalTimestamp& timestamp);

/// The format label: the text after the last "." of the path, upper case ("" when there
/// is no ".").
QString formatLabel(const QString& filePath);

/// The savings chip's percentage: "+12%" when the output grew, "0%", "-45%".
QString savingsPercentText(int savedPercent);
/// Whether the chip shows a grown output (red) rather than a saving (green).
bool savingsGrew(int savedPercent);

/// The chip's size: "1023 B", "1.0 KB", "5120.0 KB" (never MB).
QString chipSizeText(qint64 compressedBytes);

/// The value of "Avg Savings": "13%".
QString averageSavingsText(int percent);

}  // namespace historytexts
}  // namespace app
