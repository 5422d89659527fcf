/*
 * Turns one ImageItem, or a plain number, into what a queue row shows: the header count, the size
 * subtitle, chip texts, the badge tooltip, error text, which results block appears, the preview
 * tile, the dialog a key opens and whether a folder bar runs. Each function reads only its
 * argument and returns a value, with no shared state, so the delegate and the view's key handling
 * can call them in any order. rowDialog builds on rowResults, so a chip's transparency warning
 * counts only while chips are what the row shows.
 */
#include "features/compression/screens/QueueListLogic.hpp"

#include "core/util/Numbers.hpp"

#include <cstdlib>

namespace app::queueList {
namespace {

// Joins the before and after sizes in both subtitle forms below.
const QString kArrow = QStringLiteral(" \u2192 ");

}  // namespace

QString headerText(qsizetype entryCount) {
    return entryCount == 1 ? QStringLiteral("1 image") : QStringLiteral("%1 images").arg(entryCount);
}

QString fileSubtitle(const ImageItem& item) {
    if (item.isFolder()) {
        const qsizetype count = item.children().size();
        QString text = QStringLiteral("%1 item%2 \u2022 %3")
                           .arg(count)
                           .arg(count == 1 ? QString() : QStringLiteral("s"))
                           .arg(formatBytes(item.totalSizeInBytes()));
        // A folder's compressed size is added only once its computed status is completed.
        if (item.computedStatus() == CompressionStatus::completed) {
            text += kArrow + item.compressedSizeFormatted();
        }
        return text;
    }
    // A completed file with format results shows its sizes in the chips, so its subtitle falls
    // through to the plain size.
    if (item.status() == CompressionStatus::completed && item.formatResults().isEmpty()) {
        return formatBytes(item.totalSizeInBytes()) + kArrow + item.compressedSizeFormatted();
    }
    return item.sizeFormatted();
}

QString chipPercentText(int savedPercent, bool increased) {
    if (increased) {
        // A grown output arrives as a negative saving, so the sign is dropped here: -37 with
        // increased set gives "+37%".
        return QStringLiteral("+%1%").arg(std::abs(static_cast<long long>(savedPercent)));
    }
    if (savedPercent == 0) {
        return QStringLiteral("0%");
    }
    return QStringLiteral("-%1%").arg(savedPercent);
}

QString chipSizeText(qint64 bytes) {
    constexpr qint64 kKilo = 1024;
    if (bytes < kKilo) {
        return QStringLiteral("%1 B").arg(bytes);
    }
    // Tenths on integers, rounded to the nearest: no binary fractions in the way.
    const qint64 tenths = (bytes * 20 + kKilo) / (2 * kKilo);
    // 1536 bytes give tenths = (30720 + 1024) / 2048 = 15, shown as "1.5 KB"; adding 1024, half
    // the divisor, is what makes the integer division round to the nearest tenth.
    return QStringLiteral("%1.%2 KB").arg(tenths / 10).arg(tenths % 10);
}

QString badgeTooltip(const ImageItem& item) {
    if (item.computedStatus() != CompressionStatus::failed) {
        return {};
    }
    const auto& message = item.errorMessage();
    // A missing message and an empty one both fall back to the fixed text.
    return message && !message->isEmpty() ? *message : QStringLiteral("Compression failed");
}

QString errorDetails(const ImageItem& item) {
    const auto& message = item.errorMessage();
    return message && !message->isEmpty() ? *message
                                          : QStringLiteral("No error details were captured for this file.");
}

RowResults rowResults(const ImageItem& item) {
    if (item.computedStatus() != CompressionStatus::completed) {
        return {};
    }
    // Format results take precedence over a single saved percentage; the chips themselves are
    // drawn from the item's results.
    if (!item.formatResults().isEmpty()) {
        return {RowResults::Kind::formatChips, {}, false};
    }
    // A completed item with neither format results nor a saved percentage shows no results block.
    if (const auto& saved = item.savedPercent()) {
        const bool negative = *saved < 0;
        return {RowResults::Kind::savedChip, chipPercentText(*saved, negative), negative};
    }
    return {};
}

PreviewKind previewKind(const ImageItem& item) {
    if (item.isFolder()) {
        return PreviewKind::folder;
    }
    return item.isImage() ? PreviewKind::thumbnail : PreviewKind::placeholder;
}

RowDialog rowDialog(const ImageItem& item) {
    // Failure is checked first, so a failed entry always opens its error.
    if (item.computedStatus() == CompressionStatus::failed) {
        return RowDialog::compressionError;
    }
    // Chips exist only for completed items, so warnings on entries that are not completed never
    // open the transparency note.
    if (rowResults(item).kind == RowResults::Kind::formatChips) {
        for (const FormatResult& result : item.formatResults()) {
            if (result.alphaWarning) {
                return RowDialog::alphaWarning;
            }
        }
    }
    return RowDialog::none;
}

bool showsFolderBar(const ImageItem& item) {
    return item.isFolder() && item.computedStatus() == CompressionStatus::compressing;
}

}  // namespace app::queueList
