/*
 * Draws a turning 270-degree arc centred on its parent. An endless animation updates the angle and
 * repaints; showing starts it and hiding stops it. An event filter on the parent re-centres the
 * arc when the parent resizes.
 */
#include "features/feedback/screens/ButtonSpinner.hpp"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace app {

ButtonSpinner::ButtonSpinner(const QColor& colour, int diameter, QWidget* parent)
    : QWidget(parent), m_colour(colour), m_turn(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("buttonSpinner"));
    // Clicks pass through to the button underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(diameter, diameter);
    m_turn->setStartValue(0);
    m_turn->setEndValue(360);
    m_turn->setDuration(900);
    // A loop count of -1 repeats the 0 to 360 turn every 900 ms until stopped.
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toInt();
        update();
    });
    // parent must not be null here; this filter is what keeps the spinner centred later.
    parent->installEventFilter(this);
    hide();
}

void ButtonSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_colour, 2.0);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Inset by 1.5 px so the 2 px pen stays inside the widget's rect.
    const QRectF circle = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // Qt counts sixteenths of a degree, counter-clockwise.
    painter.drawArc(circle, -m_angle * 16, 270 * 16);
}

void ButtonSpinner::showEvent(QShowEvent*) {
    centre();
    m_turn->start();
}

void ButtonSpinner::hideEvent(QHideEvent*) {
    m_turn->stop();
}

bool ButtonSpinner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        centre();
    }
    // Returning false lets the parent still handle its own resize.
    return false;
}

void ButtonSpinner::centre() {
    const QWidget* host = parentWidget();
    // E.g. a 200×40 button and a 20 px spinner put it at (90, 10).
    move((host->width() - width()) / 2, (host->height() - height()) / 2);
}

}  // namespace app
