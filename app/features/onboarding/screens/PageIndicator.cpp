/*
 * Draws one pill per page in a row and morphs them by a fractional position. Each dot's closeness,
 * 1 minus its distance to the position and never below 0, widens it from kDot toward 3 × kDot and
 * blends its colour from the outline colour to the primary one.
 */
#include "features/onboarding/screens/PageIndicator.hpp"

#include "shared/theme/AppTheme.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace app {

PageIndicator::PageIndicator(int count, QWidget* parent) : QWidget(parent), m_count(count) {
    setObjectName(QStringLiteral("pageIndicator"));
    setFixedSize(sizeHint());
}

QSize PageIndicator::sizeHint() const {
    // The extra 2 × kDot fits the widened dot; e.g. 3 pages give 24 + 16 + 16 = 56 by 8 pixels.
    return {m_count * kDot + (m_count - 1) * kGap + 2 * kDot, kDot};
}

void PageIndicator::setPosition(double position) {
    // Clamped to 0 .. count − 1, or to 0 when there are no pages.
    m_position = std::clamp(position, 0.0, double(std::max(0, m_count - 1)));
    update();
}

double PageIndicator::dotWidth(int index) const {
    const double closeness = std::max(0.0, 1.0 - std::abs(m_position - index));
    // E.g. at position 0.5, dots 0 and 1 are each 16 wide, so the row keeps its total width
    // between pages.
    return kDot + 2.0 * kDot * closeness;
}

QColor PageIndicator::dotColor(int index) const {
    const double closeness = std::max(0.0, 1.0 - std::abs(m_position - index));
    const QColor on = QColor::fromRgba(AppTheme::kPrimary);
    const QColor off = QColor::fromRgba(AppTheme::kOutline);
    return QColor::fromRgbF(off.redF() + (on.redF() - off.redF()) * closeness,
                            off.greenF() + (on.greenF() - off.greenF()) * closeness,
                            off.blueF() + (on.blueF() - off.blueF()) * closeness);
}

void PageIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    double x = 0;
    for (int i = 0; i < m_count; ++i) {
        const double w = dotWidth(i);
        painter.setBrush(dotColor(i));
        painter.drawRoundedRect(QRectF(x, 0, w, kDot), kDot / 2.0, kDot / 2.0);
        x += w + kGap;
    }
}

}  // namespace app
