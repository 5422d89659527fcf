/*
 * Pure string builders for the history rows and statistics; none of them reads state besides its
 * arguments.
 */
#include "features/history/screens/HistoryTexts.hpp"

#include "core/util/Numbers.hpp"

#include <QLocale>

namespace app::historytexts {

QString countHeader(int count) {
    // Only exactly 1 takes the singular.
    return count == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(count);
}

QString sizeLine(const CompressionHistoryItem& item) {
    return QStringLiteral("%1 → %2 • %3 • Q%4")
        .arg(formatBytes(item.originalSize), formatBytes(item.compressedSize), item.preset)
        .arg(item.quality);
}

QString dateLine(const LocalTimestamp& timestamp) {
    // Built once on the first call, then reused.
    static const QLocale usEnglish(QLocale::English, QLocale::UnitedStates);
    return usEnglish.toString(timestamp.toLocalDateTime(), QStringLiteral("MMM d, yyyy • h:mm AP"));
}

QString formatLabel(const QString& filePath) {
    const qsizetype dot = filePath.lastIndexOf(QLatin1Char('.'));
    // Only the last dot counts: "shot.v2.jpg" gives "JPG".
    return dot < 0 ? QString() : filePath.mid(dot + 1).toUpper();
}

QString savingsPercentText(int savedPercent) {
    if (savedPercent < 0) {
        // Computed in 64 bits: the magnitude of INT_MIN does not fit an int.
        return QStringLiteral("+%1%").arg(-static_cast<qint64>(savedPercent));
    }
    if (savedPercent == 0) {
        return QStringLiteral("0%");
    }
    // A positive saving shows as a reduction: 45 gives "-45%".
    return QStringLiteral("-%1%").arg(savedPercent);
}

bool savingsGrew(int savedPercent) {
    return savedPercent < 0;
}

QString chipSizeText(qint64 compressedBytes) {
    constexpr qint64 kKilo = 1024;
    if (compressedBytes < kKilo) {
        return QStringLiteral("%1 B").arg(compressedBytes);
    }
    // Tenths of a kilobyte rounded on integers, as the size line does.
    const qint64 tenths = compressedBytes / kKilo * 10 + ((compressedBytes % kKilo) * 20 + kKilo) / (2 * kKilo);
    return QStringLiteral("%1.%2 KB").arg(tenths / 10).arg(tenths % 10);
}

QString averageSavingsText(int percent) {
    return QStringLiteral("%1%").arg(percent);
}

}  // namespace app::historytexts
