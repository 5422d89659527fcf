/*
 * Draws a checkable button as a pill-shaped track with a round white thumb. The constructor makes
 * it checkable with a fixed size, sizeHint reports the 40×22 track, and each repaint picks the
 * track colour and the thumb's side from the checked and enabled states.
 */
#include "features/watcher/screens/ToggleSwitch.hpp"

#include "shared/theme/AppTheme.hpp"

#include <QPainter>

namespace app {
namespace {

constexpr int kTrackWidth = 40;
constexpr int kTrackHeight = 22;
constexpr int kThumbMargin = 3;

}  // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const {
    return {kTrackWidth, kTrackHeight};
}

// The whole widget rectangle counts as the button, so a click anywhere on it toggles.
bool ToggleSwitch::hitButton(const QPoint& position) const {
    return rect().contains(position);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel offset with one pixel less width and height keeps the antialiased edges on
    // pixel centres; the track is centred vertically when the widget is taller than 22.
    const QRectF track(0.5, (height() - kTrackHeight) / 2.0 + 0.5, kTrackWidth - 1.0, kTrackHeight - 1.0);
    QColor fill = isChecked() ? QColor::fromRgba(AppTheme::kPrimary) : QColor(0xBD, 0xBD, 0xBD);
    if (!isEnabled()) {
        fill.setAlphaF(0.4);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);

    const qreal diameter = track.height() - 2 * kThumbMargin;
    // At height 22: the track spans 0.5 to 39.5 with height 21, so the thumb diameter is 21 − 6 =
    // 15, x is 3.5 when off and 39.5 − 3 − 15 = 21.5 when on.
    const qreal x = isChecked() ? track.right() - kThumbMargin - diameter : track.left() + kThumbMargin;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + kThumbMargin, diameter, diameter));
}

}  // namespace app
