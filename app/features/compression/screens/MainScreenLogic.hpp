#pragma once

#include "features/compression/models/ImageItem.hpp"
#include "features/history/models/CompressionHistoryItem.hpp"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace app::mainScreen {

/// What the Compress screen shows, derived from the queue and the run's flags.
enum class View { empty, ready, compressing, done };

View viewFor(bool queueEmpty, bool isCompressing, bool hasCompleted);

/// One chip of the format bar: its label and the target-format value it stands for.
struct FormatChip {
    QString label;
    QString value;
};

/// The five chips in display order.
const std::array<FormatChip, 5>& formatChips();

/// The target formats after a tap on the chip of `value`: the list keeps the order in
/// which formats were chosen, and is never left empty ("auto" stands alone then).
QStringList toggleTargetFormat(const QStringList& targetFormats, const QString& value);

/// Whether converting to PNG would blow up a queued JPEG: a file entry named *.jpg or
/// *.jpeg (folders never count, whatever they hold).
bool showsJpegToPngWarning(const QList<ImageItem>& queue, const QStringList& targetFormats);

/// "Processing..." for a single entry (even a folder of many files), otherwise
/// "Compressing... N%" with the progress truncated.
QString progressText(qsizetype entryCount, double progress);

/// "Compress Images" is enabled when no run works and some entry's own status is pending
/// or failed (a folder's own status stays pending, so a folder keeps it enabled).
bool canCompress(const QList<ImageItem>& queue, bool isCompressing);

/// The summary's "Saved" value: "42%", "-3%".
QString savedPercentText(int percent);

/// The three tiles of the empty state, from the history.
struct EmptyStateStats {
    QString compressed;
    QString saved;
    QString averageReduction;
};

/// The tiles' texts; the average truncates toward zero (33 and 34 give 33%).
EmptyStateStats emptyStateStats(const QList<CompressionHistoryItem>& history);

}  // namespace app::mainScreen
