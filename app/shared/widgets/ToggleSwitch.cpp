/*
 * Draws a checkable button as a track with a knob, and one QVariantAnimation carries the knob
 * between 0.0 and 1.0. Each change of checked state goes through checkStateSet() to animateTo().
 * paintEvent() then reads knobPosition() to blend the track colour and place the knob.
 */
#include "shared/widgets/ToggleSwitch.hpp"

#include "shared/theme/AppTheme.hpp"
#include "shared/widgets/UiTiming.hpp"

#include <QPainter>
#include <QVariantAnimation>

namespace app {

ToggleSwitch::ToggleSwitch(int animationMs, QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_knob = new QVariantAnimation(this);
    m_knob->setDuration(UiTiming::ms(animationMs));
    m_knob->setEasingCurve(QEasingCurve::InOutCubic);
    m_knob->setStartValue(0.0);
    // Both ends stay 0.0 until the first toggle; while the animation is idle, knobPosition() uses
    // isChecked() instead.
    m_knob->setEndValue(0.0);
    connect(m_knob, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

QSize ToggleSwitch::sizeHint() const {
    return {44, 24};
}

double ToggleSwitch::knobPosition() const {
    return m_knob->state() == QAbstractAnimation::Running ? m_knob->currentValue().toDouble() : (isChecked() ? 1.0 : 0.0);
}

void ToggleSwitch::checkStateSet() {
    animateTo(isChecked());
}

void ToggleSwitch::animateTo(bool on) {
    // Starting from the current position lets a reversal in mid-slide turn back smoothly instead
    // of jumping.
    const double from = knobPosition();
    m_knob->stop();
    m_knob->setStartValue(from);
    m_knob->setEndValue(on ? 1.0 : 0.0);
    // With no duration, or while the switch is hidden, it does not animate; the knob jumps, since
    // knobPosition() falls back to isChecked().
    if (m_knob->duration() == 0 || !isVisible()) {
        update();
        return;
    }
    m_knob->start();
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double at = knobPosition();
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor off(0xBD, 0xBD, 0xBD);
    const QColor on = QColor::fromRgba(AppTheme::kPrimary);
    const QColor trackColour = QColor::fromRgbF(off.redF() + (on.redF() - off.redF()) * at,
                                                off.greenF() + (on.greenF() - off.greenF()) * at,
                                                off.blueF() + (on.blueF() - off.blueF()) * at);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isEnabled() ? trackColour : off.lighter(115));
    painter.drawRoundedRect(track, track.height() / 2.0, track.height() / 2.0);
    const double knob = track.height() - 4.0;
    // For example, at 44×24 the track is 42×22 and the knob 18, so x runs from 3 (off) to 23 (on).
    const double x = track.left() + 2.0 + (track.width() - knob - 4.0) * at;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2.0, knob, knob));
}

}  // namespace app
