#pragma once

#include "features/compression/models/ImageItem.hpp"

#include <QString>

#include <optional>

namespace app::queueList {

/// "1 image", "12 images": top-level entries, a folder counting once.
QString headerText(qsizetype entryCount);

/// The size line under a row's name: a folder's item count and size (and its compressed
/// size once every child is done); a completed file without format results shows
/// "before → after"; any other file its size alone.
QString fileSubtitle(const ImageItem& item);

/// A chip's percentage: "+37%" for a grown output, "0%", or "-45%".
QString chipPercentText(int savedPercent, bool increased);

/// A result chip's size: "1023 B", "1.0 KB", "5120.0 KB" (no MB step).
QString chipSizeText(qint64 bytes);

/// The status badge's tooltip: the message of a failed entry (or "Compression failed"
/// when it has none), empty otherwise.
QString badgeTooltip(const ImageItem& item);

/// What the "Compression Failed" dialog shows under the name.
QString errorDetails(const ImageItem& item);

/// What a row shows under its subtitle.
struct RowResults {
    enum class Kind { none, formatChips, savedChip };
    Kind kind = Kind::none;
    /// For the saved chip: its text, and whether it is drawn in red (the output grew).
    QString savedText;
    bool savedNegative = false;
};

RowResults rowResults(const ImageItem& item);

/// What the 40 × 40 tile of a row shows.
enum class PreviewKind { thumbnail, folder, placeholder };

PreviewKind previewKind(const ImageItem& item);

/// A folder whose children are in work carries a small running bar.
bool showsFolderBar(const ImageItem& item);

/// The dialog that Enter or Space opens on a row, as a click on its badge would: a failed
/// entry's error, else the note of a result chip that dropped transparency.
enum class RowDialog { none, compressionError, alphaWarning };

RowDialog rowDialog(const ImageItem& item);

}  // namespace app::queueList
