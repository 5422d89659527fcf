/*
 * Paints a pill-shaped chip whose colours, check mark and width all follow selection(), a value
 * from 0.0 to 1.0. Each animation step requests a new size and a repaint, so the chip widens as
 * the check fades in.
 */
#include "features/compression/screens/FormatChip.hpp"

#include "features/compression/screens/CompressTimings.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/theme/Icons.hpp"
#include "shared/widgets/UiTiming.hpp"

#include <QFontMetrics>
#include <QPainter>
#include <QVariantAnimation>

namespace app {
namespace {

constexpr int kHeight = 32;
constexpr int kPadding = 14;
constexpr int kCheck = 16;
constexpr int kCheckGap = 6;

// Blends each channel linearly: t 0 gives a, t 1 gives b, t 0.5 the midpoint. The result is always
// fully opaque.
QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

QFont labelFont(bool bold) {
    QFont font = AppTheme::font(TextStyle::bodyLarge);
    font.setWeight(bold ? QFont::Bold : QFont::Medium);
    return font;
}

}  // namespace

FormatChip::FormatChip(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(UiTiming::ms(compressTimings::kChipToggle));
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(0.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] {
        updateGeometry();
        update();
    });
}

void FormatChip::setSelected(bool selected) {
    if (selected == m_selected) {
        return;
    }
    // Read before m_selected changes, so reversing mid-animation starts from the point currently
    // shown instead of jumping.
    const double from = selection();
    m_selected = selected;
    m_animation->stop();
    m_animation->setStartValue(from);
    m_animation->setEndValue(selected ? 1.0 : 0.0);
    // With a zero duration from scaled timings, or a hidden chip, the animation is not started, so
    // selection() reports the end state at once.
    if (m_animation->duration() > 0 && isVisible()) {
        m_animation->start();
    }
    updateGeometry();
    update();
}

double FormatChip::selection() const {
    return m_animation->state() == QAbstractAnimation::Running ? m_animation->currentValue().toDouble()
                                                                : (m_selected ? 1.0 : 0.0);
}

QSize FormatChip::sizeHint() const {
    const int label = QFontMetrics(labelFont(true)).horizontalAdvance(text());
    // Space for the check grows with the selection. The label is measured bold at every point, so
    // the width does not jump when the weight switches at 0.5.
    const int check = qRound((kCheck + kCheckGap) * selection());
    return {kPadding + check + label + kPadding, kHeight};
}

void FormatChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double t = selection();
    const QColor accent = QColor::fromRgba(AppTheme::kPrimary);
    // Inset by half a pixel so the 1-pixel border lands on whole pixels inside the widget.
    const QRectF chip = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(mix(QColor::fromRgba(AppTheme::kOutline), accent, t), 1));
    painter.setBrush(mix(Qt::white, accent, t));
    painter.drawRoundedRect(chip, chip.height() / 2.0, chip.height() / 2.0);

    const QColor textColour = mix(QColor::fromRgba(AppTheme::kMuted), Qt::white, t);
    double x = kPadding;
    if (t > 0.0) {
        QColor check = Qt::white;
        check.setAlphaF(t);
        painter.setFont(Icons::font(IconStyle::filled, kCheck));
        painter.setPen(check);
        painter.drawText(QRectF(x, 0, kCheck, height()), Qt::AlignCenter, QStringLiteral("check"));
        // The label slides right as the check grows. Example: at t 0.5 it moves by (16 + 6) × 0.5
        // = 11 pixels.
        x += (kCheck + kCheckGap) * t;
    }
    painter.setFont(labelFont(t >= 0.5));
    painter.setPen(textColour);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace app
