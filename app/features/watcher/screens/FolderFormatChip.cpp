/*
 * Paints a fixed-size, rounded toggle chip itself. The checked state sets the border, fill, label
 * weight and colour, and adds a check mark. sizeHint measures the label in semi-bold, so checking
 * a chip never changes its width.
 */
#include "features/watcher/screens/FolderFormatChip.hpp"

#include "shared/theme/AppTheme.hpp"

#include <QPainter>
#include <QPainterPath>

namespace app {
namespace {

constexpr int kHeight = 32;
constexpr int kPadding = 14;
// Space kept on the left for the check mark. An unchecked chip indents by half of it, so the label
// starts at 23 px unchecked and at 32 px checked.
constexpr int kCheckWidth = 18;

}  // namespace

FolderFormatChip::FolderFormatChip(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont FolderFormatChip::labelFont() const {
    QFont font = AppTheme::font(TextStyle::bodyMedium);
    font.setWeight(isChecked() ? QFont::DemiBold : QFont::Medium);
    return font;
}

QSize FolderFormatChip::sizeHint() const {
    QFont bold = labelFont();
    bold.setWeight(QFont::DemiBold);
    // Wide enough for the selected look, so a chip does not change size when tapped.
    return {QFontMetrics(bold).horizontalAdvance(text()) + 2 * kPadding + kCheckWidth, kHeight};
}

void FolderFormatChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = QColor::fromRgba(AppTheme::kPrimary);
    // Inset by half a pixel so the 1 px border lies on pixel centres inside the widget instead of
    // being clipped at its edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isChecked()) {
        QColor fill = primary;
        fill.setAlphaF(0.12);
        painter.setBrush(fill);
        painter.setPen(QPen(primary, 1));
    } else {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0xCC, 0xCC, 0xCC), 1));
    }
    painter.drawRoundedRect(box, 8, 8);

    const QColor labelColour = isChecked() ? primary : QColor::fromRgba(AppTheme::kMuted);
    qreal x = kPadding;
    if (isChecked()) {
        QPainterPath check;
        // With the 32 px height, mid is 16, so the tick runs from (14, 16) down to (18.5, 20.5)
        // and up to (26, 12).
        const qreal mid = height() / 2.0;
        check.moveTo(x, mid);
        check.lineTo(x + 4.5, mid + 4.5);
        check.lineTo(x + 12, mid - 4);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(primary, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(check);
        x += kCheckWidth;
    } else {
        x += kCheckWidth / 2.0;
    }
    painter.setFont(labelFont());
    painter.setPen(labelColour);
    // The label box stops 7 px, half the padding, short of the right edge.
    painter.drawText(QRectF(x, 0, width() - x - kPadding / 2.0, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace app
