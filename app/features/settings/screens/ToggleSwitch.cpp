/*
 * A checkable button drawn by hand: paintEvent fills a rounded track coloured by its checked and
 * enabled state, puts a white thumb at one end, and outlines the track while it has focus.
 */
#include "features/settings/screens/ToggleSwitch.hpp"

#include "shared/theme/AppTheme.hpp"

#include <QPainter>

namespace app {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const {
    return QSize(44, 24);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The one-unit inset leaves room for the focus outline, which is drawn half a unit outside the
    // track.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    QColor trackColor = isChecked() ? QColor::fromRgba(AppTheme::kPrimary) : QColor(0xFFBDBDBD);
    if (!isEnabled()) {
        trackColor.setAlpha(100);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor);
    painter.drawRoundedRect(track, radius, radius);
    const qreal thumb = track.height() - 4;
    // The thumb sits 2 units in from the right end when checked and from the left when not; at the
    // 44 by 24 hint the track is 42 by 22, so the thumb is 18 across.
    const qreal x = isChecked() ? track.right() - 2 - thumb : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, thumb, thumb));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgba(AppTheme::kPrimary).lighter(140), 1));
        painter.drawRoundedRect(track.adjusted(-0.5, -0.5, 0.5, 0.5), radius, radius);
    }
}

}  // namespace app
