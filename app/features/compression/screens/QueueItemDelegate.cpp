/*
 * Paints each row of the queue list and handles clicks and tooltips on it. Every paint, size hint,
 * click and tooltip recomputes a QueueRowLayout from the row rect, the model's item and the
 * model's compressing flag. That way, the same rectangles are used both to draw a part and to
 * hit-test it. Painting goes in order: frame, preview tile, status badge, name and subtitle,
 * result chips, saved chip, folder bar and remove button, with each helper saving and restoring
 * the painter. The members m_phase and m_focusRingVisible drive the animation and the focus ring.
 * Clicks on a hit part become signals carrying the row.
 */
#include "features/compression/screens/QueueItemDelegate.hpp"

#include "features/compression/screens/QueueListLogic.hpp"
#include "features/compression/screens/QueueListModel.hpp"
#include "features/compression/screens/QueueRowLayout.hpp"
#include "shared/theme/AppConstants.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/theme/Icons.hpp"
#include "shared/thumbnails/ThumbnailCache.hpp"

#include <QCursor>
#include <QStyle>
#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace app {
namespace {

const QColor kRowBackground(0xFA, 0xFA, 0xFA);
const QColor kLightGreen(0xE8, 0xF5, 0xE9);
const QColor kLightRed(0xFF, 0xEB, 0xEE);
const QColor kGreenText(0x2E, 0x7D, 0x32);
const QColor kRedText(0xC6, 0x28, 0x28);
const QColor kWarningOrange(0xFF, 0x98, 0x00);
const QColor kPlaceholder(0xBD, 0xBD, 0xBD);

// Theme primary colour with an adjustable alpha. For example, primary(26) gives a tint of roughly
// a tenth opacity, used for the folder tile.
QColor primary(int alpha = 255) {
    QColor colour = QColor::fromRgba(AppTheme::kPrimary);
    colour.setAlpha(alpha);
    return colour;
}

// Icons are drawn as text, centred, in the font Icons::font returns for the style and the rect's
// height. The painter state is saved and restored around the change.
void drawIcon(QPainter* painter, const QRect& rect, const QString& name, IconStyle style, const QColor& colour) {
    painter->save();
    painter->setFont(Icons::font(style, rect.height()));
    painter->setPen(colour);
    painter->drawText(rect, Qt::AlignCenter, name);
    painter->restore();
}

void drawPreview(QPainter* painter, const QueueRowLayout& layout, const ImageItem& item, ThumbnailCache& thumbnails) {
    const QRect tile = layout.preview;
    QPainterPath clip;
    // The rounded clip covers everything drawn in the tile, so a thumbnail scaled past the tile is
    // cut to the 6-pixel corners.
    clip.addRoundedRect(QRectF(tile), 6, 6);
    painter->save();
    painter->setClipPath(clip);
    painter->fillRect(tile, QColor(0xEE, 0xEE, 0xEE));
    // A 24-pixel box, centred on the tile by shifting it by the offset between the two centres.
    const QRect icon = QRect(0, 0, 24, 24);
    switch (queueList::previewKind(item)) {
    case queueList::PreviewKind::folder:
        painter->fillRect(tile, primary(26));
        drawIcon(painter, icon.translated(tile.center() - icon.center()), QStringLiteral("folder"), IconStyle::filled,
                 primary());
        break;
    case queueList::PreviewKind::placeholder:
        drawIcon(painter, icon.translated(tile.center() - icon.center()), QStringLiteral("photo"), IconStyle::outlined,
                 kPlaceholder);
        break;
    case queueList::PreviewKind::thumbnail: {
        const ThumbnailCache::Lookup lookup = thumbnails.lookup(item.path());
        if (lookup.status == ThumbnailCache::Status::ready) {
            // KeepAspectRatioByExpanding makes the image cover the whole tile. For example, a
            // 400x200 image into a 48x48 tile becomes 96x48, centred, with the sides clipped off.
            const QSize size = lookup.image.size().scaled(tile.size(), Qt::KeepAspectRatioByExpanding);
            QRect target(QPoint(0, 0), size);
            target.moveCenter(tile.center());
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(target, lookup.image);
        } else {
            // While the thumbnail is still loading, the placeholder photo icon is shown. A failed
            // load shows a smaller 20-pixel broken-image icon in the muted colour.
            const bool broken = lookup.status == ThumbnailCache::Status::failed;
            const QRect small = QRect(0, 0, 20, 20);
            drawIcon(painter, (broken ? small : icon).translated(tile.center() - (broken ? small : icon).center()),
                     broken ? QStringLiteral("broken_image") : QStringLiteral("photo"), IconStyle::outlined,
                     broken ? QColor::fromRgba(AppTheme::kMuted) : kPlaceholder);
        }
        break;
    }
    }
    painter->restore();
}

void drawBadge(QPainter* painter, const QRect& badge, CompressionStatus status, double phase) {
    // An empty badge rect means the layout gave this row no badge, so nothing is drawn.
    if (badge.isEmpty()) {
        return;
    }
    painter->save();
    painter->setPen(QPen(QColor(0, 0, 0, 30), 1));
    painter->setBrush(Qt::white);
    painter->drawEllipse(QRectF(badge).adjusted(0.5, 0.5, -0.5, -0.5));
    // The status icon fills 70% of the badge, so a 20-pixel badge gets a 14-pixel icon.
    const int iconSize = qRound(badge.height() * 0.7);
    QRect icon(0, 0, iconSize, iconSize);
    icon.moveCenter(badge.center());
    switch (status) {
    case CompressionStatus::completed:
        drawIcon(painter, icon, QStringLiteral("check_circle"), IconStyle::filled, QColor::fromRgba(AppTheme::kSuccess));
        break;
    case CompressionStatus::failed:
        drawIcon(painter, icon, QStringLiteral("error_outline"), IconStyle::filled, QColor::fromRgba(AppTheme::kDanger));
        break;
    case CompressionStatus::compressing: {
        painter->setPen(QPen(primary(), 2, Qt::SolidLine, Qt::RoundCap));
        painter->setBrush(Qt::NoBrush);
        // Qt measures arc angles in sixteenths of a degree. As phase grows, the start angle turns
        // clockwise, and the 270-degree arc leaves a gap that appears to spin. For example, phase
        // 0.25 gives a start of -1440, which is -90 degrees.
        const int start = static_cast<int>(-phase * 360.0 * 16.0);
        painter->drawArc(QRectF(icon).adjusted(1, 1, -1, -1), start, 270 * 16);
        break;
    }
    case CompressionStatus::pending:
        painter->setPen(QPen(QColor(0x9E, 0x9E, 0x9E, 128), 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(QRectF(icon).adjusted(1, 1, -1, -1));
        break;
    }
    painter->restore();
}

void drawChip(QPainter* painter, const ResultChipLayout& chip) {
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(chip.increased ? kLightRed : kLightGreen);
    // The chip and its white inner pill are both drawn as capsules, with a corner radius of half
    // their height.
    painter->drawRoundedRect(QRectF(chip.chip), chip.chip.height() / 2.0, chip.chip.height() / 2.0);
    painter->setBrush(Qt::white);
    painter->drawRoundedRect(QRectF(chip.pill), chip.pill.height() / 2.0, chip.pill.height() / 2.0);
    painter->setFont(QueueRowLayout::chipBoldFont());
    painter->setPen(chip.increased ? kRedText : kGreenText);
    painter->drawText(chip.percent, Qt::AlignVCenter | Qt::AlignLeft, chip.percentText);
    painter->setFont(QueueRowLayout::chipFont());
    painter->setPen(QColor::fromRgba(AppTheme::kOnSurface));
    painter->drawText(chip.size, Qt::AlignVCenter | Qt::AlignLeft, chip.sizeText);
    // The format text sets the colour of both the file icon and the format label.
    const QColor formatColour = AppConstants::getFormatColor(chip.formatText);
    drawIcon(painter, chip.fileIcon, QStringLiteral("insert_drive_file"), IconStyle::outlined, formatColour);
    painter->setFont(QueueRowLayout::chipBoldFont());
    painter->setPen(formatColour);
    painter->drawText(chip.format, Qt::AlignVCenter | Qt::AlignLeft, chip.formatText);
    // A chip with no warning has an empty rect here. editorEvent hit-tests this same rect to open
    // the alpha warning.
    if (!chip.warning.isEmpty()) {
        drawIcon(painter, chip.warning, QStringLiteral("warning"), IconStyle::filled, kWarningOrange);
    }
    painter->restore();
}

void drawFolderBar(QPainter* painter, const QRect& bar, double phase) {
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(primary(40));
    painter->drawRoundedRect(QRectF(bar), 2, 2);
    // A segment a third of the bar wide, sweeping across it.
    const double segment = bar.width() / 3.0;
    const double x = bar.left() - segment + phase * (bar.width() + segment);
    painter->setClipRect(bar);
    painter->setBrush(primary());
    painter->drawRoundedRect(QRectF(x, bar.top(), segment, bar.height()), 2, 2);
    painter->restore();
}

}  // namespace

QueueItemDelegate::QueueItemDelegate(const QueueListModel& model, ThumbnailCache& thumbnails, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_thumbnails(thumbnails) {}

void QueueItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const ImageItem& item = m_model.itemAt(index.row());
    const bool compressing = m_model.isCompressing();
    // The layout is computed again on every paint, using the same inputs as sizeHint, editorEvent
    // and toolTipAt.
    const QueueRowLayout layout = QueueRowLayout::compute(option.rect, item, compressing);
    const CompressionStatus status = item.computedStatus();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // A row being compressed gets a primary outline and a faint primary fill. Every other row gets
    // the theme outline on light grey.
    if (status == CompressionStatus::compressing) {
        painter->setPen(QPen(primary(), 1.5));
        painter->setBrush(primary(13));
    } else {
        painter->setPen(QPen(QColor::fromRgba(AppTheme::kOutline), 1));
        painter->setBrush(kRowBackground);
    }
    // The half-pixel inset keeps the antialiased 1-pixel pen inside the row rect.
    painter->drawRoundedRect(QRectF(layout.frame).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    // The ring needs both the member flag and the item's focus state. While the flag is off, a
    // focused row shows no ring.
    if (m_focusRingVisible && (option.state & QStyle::State_HasFocus)) {
        painter->setPen(QPen(primary(), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(layout.frame).adjusted(1, 1, -1, -1), 10, 10);
    }

    drawPreview(painter, layout, item, m_thumbnails);
    drawBadge(painter, layout.badge, status, m_phase);

    painter->setFont(QueueRowLayout::nameFont());
    painter->setPen(QColor::fromRgba(AppTheme::kOnSurface));
    // Elided to the layout's width using the font just set, so long names end in an ellipsis
    // instead of running into the chips.
    const QString name = painter->fontMetrics().elidedText(item.name(), Qt::ElideRight, layout.name.width());
    painter->drawText(layout.name, Qt::AlignVCenter | Qt::AlignLeft, name);
    painter->setFont(QueueRowLayout::subtitleFont());
    painter->setPen(QColor::fromRgba(AppTheme::kMuted));
    const QString subtitle =
        painter->fontMetrics().elidedText(queueList::fileSubtitle(item), Qt::ElideRight, layout.subtitle.width());
    painter->drawText(layout.subtitle, Qt::AlignVCenter | Qt::AlignLeft, subtitle);

    for (const ResultChipLayout& chip : layout.chips) {
        drawChip(painter, chip);
    }
    if (!layout.savedChip.isEmpty()) {
        // The saved chip's text and text colour come from rowResults, so a negative saving shows
        // red text on the green chip.
        const queueList::RowResults results = queueList::rowResults(item);
        painter->setPen(Qt::NoPen);
        painter->setBrush(kLightGreen);
        painter->drawRoundedRect(QRectF(layout.savedChip), layout.savedChip.height() / 2.0,
                                 layout.savedChip.height() / 2.0);
        painter->setFont(QueueRowLayout::chipBoldFont());
        painter->setPen(results.savedNegative ? kRedText : kGreenText);
        painter->drawText(layout.savedChip, Qt::AlignCenter, results.savedText);
    }
    if (!layout.folderBar.isEmpty()) {
        drawFolderBar(painter, layout.folderBar, m_phase);
    }
    if (!layout.remove.isEmpty()) {
        // paint receives no mouse position, so hover over the remove button uses the current
        // cursor position mapped into the view widget. The row must also carry the mouse-over
        // state.
        const bool hovered = (option.state & QStyle::State_MouseOver) && option.widget &&
                             layout.remove.contains(option.widget->mapFromGlobal(QCursor::pos()));
        if (hovered) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(0, 0, 0, 15));
            painter->drawEllipse(layout.remove);
        }
        QRect icon(0, 0, 18, 18);
        icon.moveCenter(layout.remove.center());
        drawIcon(painter, icon, QStringLiteral("close"), IconStyle::filled, QColor::fromRgba(AppTheme::kMuted));
    }
    painter->restore();
}

QSize QueueItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The row width follows the view widget's width when one exists, so the height is computed for
    // the width the row will be painted at.
    const int width = option.widget ? option.widget->width() : option.rect.width();
    return {width, QueueRowLayout::heightFor(width, m_model.itemAt(index.row()), m_model.isCompressing())};
}

bool QueueItemDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    // Only left-button releases on valid rows are handled. Anything else returns false, so the
    // view processes it as usual.
    if (event->type() != QEvent::MouseButtonRelease || !index.isValid()) {
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) {
        return false;
    }
    const int row = index.row();
    const ImageItem& item = m_model.itemAt(row);
    const QueueRowLayout layout = QueueRowLayout::compute(option.rect, item, m_model.isCompressing());
    const QPoint at = mouse->position().toPoint();
    // Checks run in the order remove, badge, then warning. The first hit emits its signal and
    // consumes the event.
    if (layout.remove.contains(at)) {
        emit removeRequested(row);
        return true;
    }
    // The badge is clickable only on failed rows. On any other row, a click there falls through to
    // the chip checks.
    if (layout.badge.contains(at) && item.computedStatus() == CompressionStatus::failed) {
        emit errorDetailsRequested(row);
        return true;
    }
    for (const ResultChipLayout& chip : layout.chips) {
        // Each chip's warning rect is tested in turn, so any chip with a warning can open the
        // alpha warning for the row.
        if (chip.warning.contains(at)) {
            emit alphaWarningRequested(row);
            return true;
        }
    }
    return false;
}

bool QueueItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid()) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    // The tooltip text comes from toolTipAt, which recomputes the layout for this row.
    const QString text = toolTipAt(option.rect, index.row(), event->pos());
    // When there is no tooltip for this spot, any visible tooltip is hidden and the event still
    // counts as handled.
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // Shown at the global cursor position, anchored to the view's viewport.
    QToolTip::showText(event->globalPos(), text, view->viewport());
    return true;
}

QString QueueItemDelegate::toolTipAt(const QRect& rect, int row, QPoint pos) const {
    const ImageItem& item = m_model.itemAt(row);
    const QueueRowLayout layout = QueueRowLayout::compute(rect, item, m_model.isCompressing());
    // Remove is tested before the badge, so it decides the tooltip wherever the two rects would
    // overlap.
    if (layout.remove.contains(pos)) {
        return QStringLiteral("Remove");
    }
    if (layout.badge.contains(pos)) {
        return queueList::badgeTooltip(item);
    }
    return {};
}

}  // namespace app
