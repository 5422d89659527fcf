/*
 * Pure helpers behind the Compress screen. They choose the view, list the format chips, toggle
 * target formats, decide the JPEG warning and the Compress button, and build the progress, summary
 * and empty-state texts. Each reads only its arguments, apart from one static chip table, so each
 * can be checked without widgets.
 */
#include "features/compression/screens/MainScreenLogic.hpp"

#include "core/util/Numbers.hpp"

#include <cmath>

namespace app::mainScreen {
namespace {

const QString kAuto = QStringLiteral("auto");

}  // namespace

// Compressing wins over everything else, then an empty queue; otherwise hasCompleted picks done or
// ready.
View viewFor(bool queueEmpty, bool isCompressing, bool hasCompleted) {
    if (isCompressing) {
        return View::compressing;
    }
    if (queueEmpty) {
        return View::empty;
    }
    return hasCompleted ? View::done : View::ready;
}

const std::array<FormatChip, 5>& formatChips() {
    static const std::array<FormatChip, 5> chips{{
        {QStringLiteral("AUTO"), QStringLiteral("auto")},
        {QStringLiteral("WEBP"), QStringLiteral("webp")},
        {QStringLiteral("JPEG"), QStringLiteral("jpeg")},
        {QStringLiteral("PNG"), QStringLiteral("png")},
        {QStringLiteral("AVIF"), QStringLiteral("avif")},
    }};
    return chips;
}

// Examples: ["auto"] plus a tap on "png" gives ["png"]; ["png","webp"] tapped on "png" gives
// ["webp"]; ["png"] tapped on "png" gives ["auto"]; ["png","webp"] tapped on "auto" gives
// ["auto"].
QStringList toggleTargetFormat(const QStringList& targetFormats, const QString& value) {
    QStringList next = targetFormats;
    if (next.contains(value)) {
        next.removeOne(value);
        if (next.isEmpty()) {
            next = {kAuto};
        }
    } else if (value == kAuto) {
        next = {kAuto};
    } else {
        next.removeOne(kAuto);
        next.append(value);
    }
    return next;
}

bool showsJpegToPngWarning(const QList<ImageItem>& queue, const QStringList& targetFormats) {
    // Without png among the targets, the queue is not scanned at all.
    if (!targetFormats.contains(QStringLiteral("png"))) {
        return false;
    }
    for (const ImageItem& item : queue) {
        if (item.isJpeg()) {
            return true;
        }
    }
    return false;
}

QString progressText(qsizetype entryCount, double progress) {
    if (entryCount == 1) {
        return QStringLiteral("Processing...");
    }
    // Truncating means 0.456 reads 45% and 0.999 reads 99%, so 100% only appears at a full 1.0.
    const int percent = static_cast<int>(std::trunc(progress * 100.0));
    return QStringLiteral("Compressing... %1%").arg(percent);
}

bool canCompress(const QList<ImageItem>& queue, bool isCompressing) {
    if (isCompressing) {
        return false;
    }
    for (const ImageItem& item : queue) {
        // Checks each entry's own status, so one pending or failed entry is enough to enable the
        // button.
        if (item.status() == CompressionStatus::pending || item.status() == CompressionStatus::failed) {
            return true;
        }
    }
    return false;
}

QString savedPercentText(int percent) {
    return QStringLiteral("%1%").arg(percent);
}

EmptyStateStats emptyStateStats(const QList<CompressionHistoryItem>& history) {
    qint64 savedBytes = 0;
    qint64 percentSum = 0;
    for (const CompressionHistoryItem& entry : history) {
        // A file that grew adds a negative amount, so the saved total can go down.
        savedBytes += entry.originalSize - entry.compressedSize;
        percentSum += entry.savedPercent;
    }
    const qint64 count = history.size();
    // C++ integer division truncates toward zero, as the tile wants (-3 / 2 is -1).
    const qint64 average = count == 0 ? 0 : percentSum / count;
    return {QString::number(count), formatBytes(savedBytes), QStringLiteral("%1%").arg(average)};
}

}  // namespace app::mainScreen
