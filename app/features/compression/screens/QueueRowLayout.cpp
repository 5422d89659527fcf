/*
 * Works out where every part of one queue row goes, and how tall the row must be, from the row's
 * rectangle and its item. compute places the frame, preview and status badge first. It then places
 * the remove button and the folder bar from the right, pulling in the text column's right edge
 * after each one. Finally it lays out the name, the subtitle and either wrapped format chips or a
 * single saved chip. heightFor runs compute on a tall trial rectangle of the same width to find
 * where wrapped chips end, so the height and the painted layout agree. The chip font functions
 * both measure and style the chip text.
 */
#include "features/compression/screens/QueueRowLayout.hpp"

#include "features/compression/screens/QueueListLogic.hpp"
#include "shared/theme/AppTheme.hpp"

#include <QFontMetrics>

#include <algorithm>

namespace app {
namespace {

// Pixel sizes shared by compute and heightFor: changing one moves the painted part and changes the
// row height together.
constexpr int kPadding = 12;
constexpr int kBadgeSize = 18;
constexpr int kNameHeight = 18;
constexpr int kSubtitleHeight = 16;
constexpr int kLineGap = 2;
constexpr int kChipsTop = 6;
constexpr int kChipHeight = 22;
constexpr int kChipGap = 6;
constexpr int kChipInset = 8;
constexpr int kPillInset = 6;
constexpr int kIconSize = 12;
constexpr int kWarningSize = 14;
constexpr int kRemoveSize = 28;
constexpr int kFolderBarWidth = 60;
constexpr int kFolderBarHeight = 4;

int textWidth(const QFont& font, const QString& text) {
    return QFontMetrics(font).horizontalAdvance(text);
}

// Lays out chips left to right from `origin`, wrapping at `right`; returns the bottom.
int layoutChips(const ImageItem& item, QPoint origin, int right, QList<ResultChipLayout>* into) {
    // Widths are measured with the same fonts the chips are painted with, so the measured text
    // fits the painted text.
    const QFont bold = QueueRowLayout::chipBoldFont();
    const QFont plain = QueueRowLayout::chipFont();
    int x = origin.x();
    int y = origin.y();
    for (const FormatResult& result : item.formatResults()) {
        ResultChipLayout chip;
        chip.increased = result.sizeIncreased;
        chip.percentText = queueList::chipPercentText(result.getSavedPercent(), result.sizeIncreased);
        chip.sizeText = queueList::chipSizeText(result.compressedBytes);
        chip.formatText = result.format;
        const int percentWidth = textWidth(bold, chip.percentText);
        const int sizeWidth = textWidth(plain, chip.sizeText);
        const int formatWidth = textWidth(bold, chip.formatText);
        // Inset, size text, 6-pixel gap, icon, 2-pixel gap, format text, inset; e.g. size 40 and
        // format 30 give 6+40+6+12+2+30+6 = 102. These gaps must match the cursor steps below.
        int pillWidth = kPillInset + sizeWidth + 6 + kIconSize + 2 + formatWidth + kPillInset;
        if (result.alphaWarning) {
            pillWidth += 4 + kWarningSize;
        }
        // Tinted part plus pill: with percent 30 and pill 102 the chip is 8+30+6+102+3 = 149 wide.
        const int width = kChipInset + percentWidth + 6 + pillWidth + 3;
        // A chip wraps only when it is not first on its line, so a chip wider than the whole
        // column still gets a line and overhangs `right`; each new line starts 4 pixels below the
        // last.
        if (x > origin.x() && x + width > right) {
            x = origin.x();
            y += kChipHeight + 4;
        }
        chip.chip = QRect(x, y, width, kChipHeight);
        chip.percent = QRect(x + kChipInset, y, percentWidth, kChipHeight);
        // The pill starts 6 pixels after the percent text and is inset 3 pixels at top and bottom,
        // so it is 16 high.
        chip.pill = QRect(chip.percent.right() + 1 + 6, y + 3, pillWidth, kChipHeight - 6);
        int cursor = chip.pill.left() + kPillInset;
        chip.size = QRect(cursor, chip.pill.top(), sizeWidth, chip.pill.height());
        cursor += sizeWidth + 6;
        // The icon is centred on the pill and nudged 1 pixel down; the warning icon below is
        // placed the same way.
        chip.fileIcon = QRect(cursor, chip.pill.center().y() - kIconSize / 2 + 1, kIconSize, kIconSize);
        cursor += kIconSize + 2;
        chip.format = QRect(cursor, chip.pill.top(), formatWidth, chip.pill.height());
        cursor += formatWidth;
        if (result.alphaWarning) {
            chip.warning = QRect(cursor + 4, chip.pill.center().y() - kWarningSize / 2 + 1, kWarningSize, kWarningSize);
        }
        // `into` may be null, in which case only the returned bottom is produced.
        if (into) {
            into->append(chip);
        }
        x += width + kChipGap;
    }
    // With no results y never moves, so the bottom is origin.y() + 22.
    return y + kChipHeight;
}

}  // namespace

QFont QueueRowLayout::nameFont() {
    return AppTheme::font(TextStyle::bodyLarge);
}

QFont QueueRowLayout::subtitleFont() {
    QFont font = AppTheme::font(TextStyle::bodyMedium);
    font.setPixelSize(12);
    return font;
}

QFont QueueRowLayout::chipFont() {
    QFont font = AppTheme::font(TextStyle::labelMedium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.0);
    return font;
}

QFont QueueRowLayout::chipBoldFont() {
    QFont font = chipFont();
    font.setWeight(QFont::Bold);
    return font;
}

QueueRowLayout QueueRowLayout::compute(const QRect& rect, const ImageItem& item, bool compressing) {
    QueueRowLayout layout;
    // The frame leaves kRowGap + 1 pixels below and 1 column at the right; e.g. rect 0,0 300x80
    // gives right 298 and bottom 70.
    layout.frame = rect.adjusted(0, 0, -1, -kRowGap - 1);
    const int top = layout.frame.top() + kPadding;
    layout.preview = QRect(layout.frame.left() + kPadding, top, kPreviewSize, kPreviewSize);
    if (item.computedStatus() != CompressionStatus::pending) {
        // Centred on the preview's bottom-right corner, pushed 3 pixels outward: with the preview
        // spanning 12..51 the badge spans 45..62.
        layout.badge = QRect(layout.preview.right() - kBadgeSize / 2 + 3, layout.preview.bottom() - kBadgeSize / 2 + 3,
                             kBadgeSize, kBadgeSize);
    }
    // `right` is the text column's last pixel and shrinks as each right-side part is placed.
    int right = layout.frame.right() - kPadding;
    // While compressing there is no remove button and the text takes its space; the button is 28
    // square and centred on the frame vertically.
    if (!compressing) {
        layout.remove = QRect(right - kRemoveSize + 1, layout.frame.center().y() - kRemoveSize / 2, kRemoveSize,
                              kRemoveSize);
        right = layout.remove.left() - 8;
    }
    // The 4-pixel-high bar sits 12 pixels right of the text column.
    if (queueList::showsFolderBar(item)) {
        layout.folderBar = QRect(right - kFolderBarWidth + 1, layout.frame.center().y() - kFolderBarHeight / 2,
                                 kFolderBarWidth, kFolderBarHeight);
        right = layout.folderBar.left() - 12;
    }
    const int textLeft = layout.preview.right() + 1 + kPadding;
    // Clamped at 0 so a very narrow row gives empty text rectangles instead of negative widths.
    const int availableWidth = std::max(0, right - textLeft + 1);
    const int textHeight = kNameHeight + kLineGap + kSubtitleHeight;
    const queueList::RowResults results = queueList::rowResults(item);
    // Text alone is centred on the preview; with results it starts at the top.
    const int textTop = results.kind == queueList::RowResults::Kind::none
                            ? layout.preview.center().y() - textHeight / 2 + 1
                            : top;
    // Only the name is capped at kMaxNameWidth; the subtitle and chips use the full width. When
    // centred, with the 36-pixel text block and the preview's centre at top+19, textTop is top+2.
    layout.name = QRect(textLeft, textTop, std::min(availableWidth, kMaxNameWidth), kNameHeight);
    layout.subtitle = QRect(textLeft, layout.name.bottom() + 1 + kLineGap, availableWidth, kSubtitleHeight);
    const QPoint chipsOrigin(textLeft, layout.subtitle.bottom() + 1 + kChipsTop);
    if (results.kind == queueList::RowResults::Kind::formatChips) {
        layoutChips(item, chipsOrigin, textLeft + availableWidth, &layout.chips);
    } else if (results.kind == queueList::RowResults::Kind::savedChip) {
        // The saved chip does not wrap: bold text plus an 8-pixel inset on each side, at the chips
        // origin.
        const int width = QFontMetrics(chipBoldFont()).horizontalAdvance(results.savedText) + 2 * kChipInset;
        layout.savedChip = QRect(chipsOrigin, QSize(width, kChipHeight));
    }
    return layout;
}

int QueueRowLayout::heightFor(int width, const ImageItem& item, bool compressing) {
    // Without results the content ends at the preview's bottom, 52, so the row is 52+12+8 = 72.
    const int previewBottom = kPadding + kPreviewSize;
    int contentBottom = previewBottom;
    const queueList::RowResults results = queueList::rowResults(item);
    if (results.kind != queueList::RowResults::Kind::none) {
        // Chips start at 12+18+2+16+6 = 54 and a single chip line ends at 76, which gives a
        // 96-pixel row.
        const int chipsTop = kPadding + kNameHeight + kLineGap + kSubtitleHeight + kChipsTop;
        int bottom = chipsTop + kChipHeight;
        if (results.kind == queueList::RowResults::Kind::formatChips) {
            // The trial rectangle starts at y 0 and has the row's real width, so the chips wrap as
            // they will when painted and their bottoms are already heights. The 1000-pixel height
            // only moves parts centred on the frame, which chips do not depend on.
            const QueueRowLayout layout = compute(QRect(0, 0, width, 1000), item, compressing);
            // An item of the chip kind with no format results keeps the single-line bottom.
            bottom = layout.chips.isEmpty() ? bottom : layout.chips.back().chip.bottom() + 1;
        }
        contentBottom = std::max(contentBottom, bottom);
    }
    return contentBottom + kPadding + kRowGap;
}

}  // namespace app
