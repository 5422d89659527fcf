/*
 * Paints each history row as a rounded card from the model's roles and handles clicks and tooltips
 * on the row's reveal icon. Layout is computed from the row rectangle alone by static helpers, so
 * paint, editorEvent and helpEvent agree on where the icon sits. The chip is laid out right to
 * left: the reveal icon sits at the card's right edge, and the savings chip is sized from its
 * texts and set to its left. The three text lines take whatever width remains between the preview
 * and the chip.
 */
#include "features/history/screens/HistoryItemDelegate.hpp"

#include "features/history/screens/HistoryListModel.hpp"
#include "shared/theme/AppConstants.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/theme/Icons.hpp"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace app {
namespace {

constexpr int kPadding = 12;
constexpr int kRevealSize = 32;
constexpr int kChipHeight = 30;
constexpr int kChipInnerPadding = 6;
constexpr int kFormatIconSize = 14;

using Preview = HistoryListModel::PreviewState;

QColor withAlpha(QRgb rgb, int alpha) {
    QColor color = QColor::fromRgba(rgb);
    color.setAlpha(alpha);
    return color;
}

// A grown file uses the danger colour; a saving uses the success colour darkened (factor 130) so
// it reads on its pale chip background.
QColor chipText(bool grew) {
    return grew ? QColor::fromRgba(AppTheme::kDanger) : QColor::fromRgba(AppTheme::kSuccess).darker(130);
}

QColor chipBackground(bool grew) {
    return grew ? withAlpha(AppTheme::kDanger, 28) : withAlpha(AppTheme::kSuccess, 30);
}

// The invalid default border skips the outline, so callers that pass only a fill get no stroke.
void fillRounded(QPainter* painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& border = {}) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter->fillPath(path, fill);
    if (border.isValid()) {
        painter->setPen(QPen(border, 1));
        painter->drawPath(path);
    }
}

// The four model values the chip needs, read together so that measuring and painting use the same
// texts.
struct ChipParts {
    QString percent;
    QString size;
    QString format;
    bool grew = false;
};

ChipParts chipParts(const QModelIndex& index) {
    return ChipParts{index.data(HistoryListModel::PercentTextRole).toString(),
                     index.data(HistoryListModel::ChipSizeRole).toString(),
                     index.data(HistoryListModel::FormatLabelRole).toString(),
                     index.data(HistoryListModel::GrewRole).toBool()};
}

QFont chipFont(int weight) {
    QFont font = AppTheme::font(TextStyle::labelMedium);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// Width of the white inner pill: padding, size text, a 6-pixel gap, the format icon, 2 pixels, the
// format text, then padding. For example, a 40-pixel size and a 30-pixel format give
// 6+40+6+14+2+30+6 = 104.
int innerWidth(const ChipParts& parts) {
    const QFontMetrics metrics(chipFont(QFont::Medium));
    return kChipInnerPadding + metrics.horizontalAdvance(parts.size) + 6 + kFormatIconSize + 2 +
           metrics.horizontalAdvance(parts.format) + kChipInnerPadding;
}

}  // namespace

// The card is the row's top kRowHeight pixels; the remaining kRowGap pixels from sizeHint stay
// unpainted as spacing between cards.
QRect HistoryItemDelegate::cardRect(const QRect& row) {
    return QRect(row.left(), row.top(), row.width(), kRowHeight);
}

QRect HistoryItemDelegate::revealButtonRect(const QRect& row) {
    const QRect card = cardRect(row);
    // Right-aligned kPadding inside the card and centred vertically; the +1 offsets right() being
    // inclusive. For a row at x 0 with width 400, right() is 399 and the button spans x 356 to
    // 387.
    return QRect(card.right() - kPadding - kRevealSize + 1, card.center().y() - kRevealSize / 2, kRevealSize,
                 kRevealSize);
}

QRect HistoryItemDelegate::previewRect(const QRect& row) {
    const QRect card = cardRect(row);
    // The +1 nudges the box one pixel below centre. With the 72-pixel card at top 0, center().y()
    // is 35 and the box starts at y 12.
    return QRect(card.left() + kPadding, card.center().y() - kPreviewSize / 2 + 1, kPreviewSize, kPreviewSize);
}

QSize HistoryItemDelegate::previewDrawSize(QSize decoded) {
    // Images that already fit are drawn at their own size, so small previews are never enlarged.
    // Larger ones are scaled into 48×48 keeping their aspect ratio; for example, 200×100 becomes
    // 48×24.
    if (decoded.width() <= kPreviewSize && decoded.height() <= kPreviewSize) {
        return decoded;
    }
    return decoded.scaled(kPreviewSize, kPreviewSize, Qt::KeepAspectRatio);
}

int HistoryItemDelegate::chipWidth(const QStyleOptionViewItem&, const QModelIndex& index) {
    const ChipParts parts = chipParts(index);
    const QFontMetrics bold(chipFont(QFont::Bold));
    // Chip width is 10 pixels of left padding, the bold percent text, an 8-pixel gap, the inner
    // pill and 4 pixels of right padding. paint places the pill at percentRect.right() + 9, which
    // is 8 past the text because right() is inclusive.
    return 10 + bold.horizontalAdvance(parts.percent) + 8 + innerWidth(parts) + 4;
}

QSize HistoryItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The width follows the view; the height adds the gap so consecutive cards do not touch.
    return QSize(option.rect.width(), kRowHeight + kRowGap);
}

void HistoryItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = cardRect(option.rect);
    const bool hovered = option.state & QStyle::State_MouseOver;
    // Insetting by half a pixel lets the 1-pixel border fall on whole pixels under antialiasing.
    fillRounded(painter, QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10,
                hovered ? withAlpha(AppTheme::kPrimary, 10) : QColor::fromRgba(AppTheme::kPageBackground),
                QColor::fromRgba(AppTheme::kOutline));

    // Preview.
    const QRect preview = previewRect(option.rect);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(preview), 8, 8);
    // The placeholder box is filled for every state; while the preview is loading, nothing else is
    // drawn over it.
    painter->fillPath(clip, withAlpha(AppTheme::kOutline, 140));
    const auto state = index.data(HistoryListModel::PreviewStateRole).value<Preview>();
    if (state == Preview::image) {
        const QImage image = index.data(HistoryListModel::PreviewRole).value<QImage>();
        const QSize size = previewDrawSize(image.size());
        // Centres the image in the box with the same one-pixel nudge down, plus one to the right.
        const QRect target(QPoint(preview.center().x() - size.width() / 2 + 1, preview.center().y() - size.height() / 2 + 1),
                           size);
        painter->save();
        // Clipping to the rounded path keeps the image's corners inside the box; the inner save
        // and restore keep that clip from affecting later drawing.
        painter->setClipPath(clip);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(target, image);
        painter->restore();
    } else if (state != Preview::loading) {
        // A broken preview gets the broken-image icon; missingFile, the only other state reaching
        // here, gets the plain image icon.
        const QString icon = state == Preview::broken ? QStringLiteral("broken_image") : QStringLiteral("image");
        Icons::icon(icon, IconStyle::outlined, 24, QColor::fromRgba(AppTheme::kMuted))
            .paint(painter, preview.adjusted(12, 12, -12, -12));
    }

    // Reveal icon or "File not found".
    const QRect reveal = revealButtonRect(option.rect);
    const bool exists = index.data(HistoryListModel::FileExistsRole).toBool();
    // A missing file shows a faded error icon in the same spot, and editorEvent ignores clicks on
    // it.
    if (exists) {
        Icons::icon(QStringLiteral("folder_open"), IconStyle::outlined, 20, QColor::fromRgba(AppTheme::kMuted))
            .paint(painter, reveal.adjusted(6, 6, -6, -6));
    } else {
        Icons::icon(QStringLiteral("error_outline"), IconStyle::outlined, 20, withAlpha(AppTheme::kDanger, 110))
            .paint(painter, reveal.adjusted(6, 6, -6, -6));
    }

    // Savings chip.
    const ChipParts parts = chipParts(index);
    // The width comes from the same chipWidth used for layout, and the chip ends 12 pixels left of
    // the reveal icon.
    const int chip = chipWidth(option, index);
    const QRect chipRect(reveal.left() - 12 - chip, card.center().y() - kChipHeight / 2 + 1, chip, kChipHeight);
    fillRounded(painter, chipRect, 8, chipBackground(parts.grew));
    painter->setFont(chipFont(QFont::Bold));
    painter->setPen(chipText(parts.grew));
    const QFontMetrics bold(painter->font());
    const QRect percentRect(chipRect.left() + 10, chipRect.top(), bold.horizontalAdvance(parts.percent), chipRect.height());
    painter->drawText(percentRect, Qt::AlignVCenter | Qt::AlignLeft, parts.percent);
    // The pill sits 4 pixels inside the chip at top and bottom, and its left edge is 8 pixels past
    // the percent text, as chipWidth counts.
    const QRect inner(percentRect.right() + 9, chipRect.top() + 4, innerWidth(parts), chipRect.height() - 8);
    fillRounded(painter, inner, 5, Qt::white);
    painter->setFont(chipFont(QFont::Medium));
    const QFontMetrics medium(painter->font());
    painter->setPen(QColor::fromRgba(AppTheme::kOnSurface));
    const QRect sizeRect(inner.left() + kChipInnerPadding, inner.top(), medium.horizontalAdvance(parts.size), inner.height());
    painter->drawText(sizeRect, Qt::AlignVCenter | Qt::AlignLeft, parts.size);
    const QColor formatColor = AppConstants::getFormatColor(parts.format);
    // The icon starts at sizeRect.right() + 7, which is 6 past the size text, matching innerWidth.
    const QRect fileIcon(sizeRect.right() + 7, inner.center().y() - kFormatIconSize / 2 + 1, kFormatIconSize,
                         kFormatIconSize);
    Icons::icon(QStringLiteral("insert_drive_file"), IconStyle::filled, kFormatIconSize, formatColor)
        .paint(painter, fileIcon);
    painter->setPen(formatColor);
    // The format text starts 2 pixels after the icon, as innerWidth counts, and gets 2 spare
    // pixels of width so it is not clipped.
    painter->drawText(QRect(fileIcon.right() + 3, inner.top(), medium.horizontalAdvance(parts.format) + 2, inner.height()),
                      Qt::AlignVCenter | Qt::AlignLeft, parts.format);

    // Three lines.
    const int textLeft = preview.right() + 1 + 16;
    // Clamped at zero so that a wide chip on a narrow row gives empty text instead of a negative
    // width.
    const int textWidth = std::max(0, chipRect.left() - 16 - textLeft);
    QFont nameFont = AppTheme::font(TextStyle::bodyLarge);
    const QFont sizeFont = AppTheme::font(TextStyle::bodyMedium);
    QFont dateFont = AppTheme::font(TextStyle::labelMedium);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics sizeMetrics(sizeFont);
    const QFontMetrics dateMetrics(dateFont);
    const int lineGap = 3;
    // The three lines and their two gaps form one block, which is centred vertically in the card.
    const int total = nameMetrics.height() + sizeMetrics.height() + dateMetrics.height() + 2 * lineGap;
    int y = card.center().y() - total / 2 + 1;
    painter->setFont(nameFont);
    painter->setPen(QColor::fromRgba(AppTheme::kOnSurface));
    painter->drawText(QRect(textLeft, y, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
    y += nameMetrics.height() + lineGap;
    painter->setFont(sizeFont);
    painter->setPen(QColor::fromRgba(AppTheme::kMuted));
    painter->drawText(QRect(textLeft, y, textWidth, sizeMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      sizeMetrics.elidedText(index.data(HistoryListModel::SizeLineRole).toString(), Qt::ElideRight,
                                             textWidth));
    y += sizeMetrics.height() + lineGap;
    painter->setFont(dateFont);
    painter->setPen(QColor(0xFF9E9E9E));
    painter->drawText(QRect(textLeft, y, textWidth, dateMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      dateMetrics.elidedText(index.data(HistoryListModel::DateLineRole).toString(), Qt::ElideRight,
                                             textWidth));
    painter->restore();
}

bool HistoryItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Acts only on a left-button release inside the reveal icon of a row whose file exists;
        // returning true stops the default handling of that release.
        if (mouse->button() == Qt::LeftButton && revealButtonRect(option.rect).contains(mouse->position().toPoint()) &&
            index.data(HistoryListModel::FileExistsRole).toBool()) {
            emit revealRequested(index.data(HistoryListModel::FilePathRole).toString());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool HistoryItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    if (event->type() == QEvent::ToolTip) {
        // The tooltip shows only over the reveal icon, and elsewhere any open tooltip is hidden.
        // Returning true in both cases keeps the base class from showing the tooltip text over the
        // whole row.
        if (revealButtonRect(option.rect).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), index.data(Qt::ToolTipRole).toString(), view);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace app
