/*
 * Draws the file drop panel and reports drops and clicks through the caller's Callbacks. The drop
 * target's enter, leave and drop hooks flip m_dragging through setDragging, and restyle() then
 * swaps the title text and variant. Hovering toggles the shadow. A looping animation drives the
 * idle pulse of the icon circle, which paintEvent draws by hand at iconScale() together with the
 * gradient panel. A left press followed by a release inside the panel counts as one tap.
 */
#include "shared/widgets/DropZone.hpp"

#include "shared/theme/AppTheme.hpp"
#include "shared/theme/Icons.hpp"
#include "shared/widgets/UiTiming.hpp"

#include <embedding/plugins/DropTarget.hpp>

#include <QStyle>

#include <algorithm>
#include <QEasingCurve>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app {
namespace {

// The icon area widget only reserves space; paintEvent draws the circle and glyph centred on its
// geometry.
constexpr int kIconArea = 104;
constexpr int kCircle = 88;
constexpr int kIconSize = 48;
constexpr double kRadius = 16.0;

// Returns the theme's primary colour at an alpha from 0 to 255; for example, 20 and 40 tint the
// panel during a drag.
QColor primary(int alpha = 255) {
    QColor colour = QColor::fromRgba(AppTheme::kPrimary);
    colour.setAlpha(alpha);
    return colour;
}

}  // namespace

DropZone::DropZone(embedding::DropTarget& dropTarget, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), m_callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("dropZone"));
    setFixedHeight(kHeight);
    setMinimumWidth(360);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);

    m_iconArea = new QWidget(this);
    m_iconArea->setObjectName(QStringLiteral("dropZoneIcon"));
    m_iconArea->setFixedSize(kIconArea, kIconArea);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("dropZoneTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_subtitle = new QLabel(QStringLiteral("or click to browse"), this);
    m_subtitle->setObjectName(QStringLiteral("dropZoneSubtitle"));
    m_subtitle->setAlignment(Qt::AlignCenter);
    AppTheme::setTextStyle(m_subtitle, TextStyle::bodyMedium);
    m_badge = new QLabel(QStringLiteral("Supports PNG, JPEG"), this);
    m_badge->setObjectName(QStringLiteral("dropZoneBadge"));
    m_badge->setProperty("variant", QStringLiteral("tag"));
    m_badge->setAlignment(Qt::AlignCenter);
    // A click on any part of the panel, its texts included, is the panel's click.
    for (QWidget* child : {m_iconArea, static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_subtitle),
                           static_cast<QWidget*>(m_badge)}) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    // Equal stretches above and below centre the column within the fixed height.
    column->addStretch(1);
    column->addWidget(m_iconArea, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(m_title);
    column->addSpacing(6);
    column->addWidget(m_subtitle);
    column->addSpacing(16);
    column->addWidget(m_badge, 0, Qt::AlignHCenter);
    column->addStretch(1);

    m_shadow = new QGraphicsDropShadowEffect(this);
    m_shadow->setColor(primary(60));
    m_shadow->setBlurRadius(28);
    m_shadow->setOffset(0, 8);
    // Stays off until the pointer enters, when setHovering turns it on.
    m_shadow->setEnabled(false);
    setGraphicsEffect(m_shadow);

    // One controller runs from 0 to 1 over a pulse there and back; the value eases at both
    // ends. It never stops while the panel lives, so after a drag the pulse goes on where
    // the controller is.
    m_pulse = new QVariantAnimation(this);
    m_pulse->setStartValue(0.0);
    m_pulse->setEndValue(1.0);
    // One loop covers the way out and back, so it lasts twice the pulse time, with a floor of 1
    // ms. A loop count of -1 repeats it forever.
    m_pulse->setDuration(std::max(1, UiTiming::ms(2 * kPulseMs)));
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this] {
        if (!m_dragging) {
            // Repaints only the icon area. While dragging, the icon has a fixed scale, so ticks
            // need no repaint.
            update(m_iconArea->geometry());
        }
    });
    m_pulse->start();

    m_drop = dropTarget.attach(*this, {.onEnter = [this] { setDragging(true); },
                                       .onLeave = [this] { setDragging(false); },
                                       .onDrop =
                                           [this](const QStringList& paths) {
                                               // Clears the drag look first, then hands over the
                                               // paths only if a callback is set.
                                               setDragging(false);
                                               if (m_callbacks.onFilesDropped) {
                                                   m_callbacks.onFilesDropped(paths);
                                               }
                                           }});
    restyle();
}

DropZone::~DropZone() {
    // Stops the looping animation before the widget's children are torn down.
    m_pulse->stop();
}

double DropZone::pulseValue() const {
    const double t = m_pulse->currentValue().toDouble();
    // Folds t into a trip out and back: t at 0 or 1 gives 0, t at 0.25 gives 0.5, and t at 0.5
    // gives 1.
    const double there = t < 0.5 ? t * 2.0 : (1.0 - t) * 2.0;
    // The eased value moves the scale from 1 to kPulseTo. At t = 0.25, InOutCubic gives 0.5, so
    // the scale is halfway.
    return 1.0 + (kPulseTo - 1.0) * QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(there);
}

double DropZone::iconScale() const {
    // While dragging, the icon holds still at full size.
    return m_dragging ? 1.0 : pulseValue();
}

void DropZone::setDragging(bool dragging) {
    // Repeated enter or leave calls do nothing, so restyle runs only when the state changes.
    if (dragging == m_dragging) {
        return;
    }
    m_dragging = dragging;
    restyle();
}

void DropZone::setHovering(bool hovering) {
    if (hovering == m_hovering) {
        return;
    }
    m_hovering = hovering;
    m_shadow->setEnabled(hovering);
    update();
}

void DropZone::restyle() {
    m_title->setText(m_dragging ? QStringLiteral("Drop images here!") : QStringLiteral("Drop your images here"));
    QFont titleFont = AppTheme::font(TextStyle::titleLarge);
    // Overrides the titleLarge base to 18 px demi-bold.
    titleFont.setPixelSize(18);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setProperty("variant", m_dragging ? QStringLiteral("accentTitle") : QStringLiteral("dropTitle"));
    // Unpolishing and polishing make the style sheet re-read the changed variant property; without
    // this the old colours would stay.
    m_title->style()->unpolish(m_title);
    m_title->style()->polish(m_title);
    update();
}

void DropZone::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel so the 2 px outline is not clipped at the widget edge.
    const QRectF panel = QRectF(rect()).adjusted(1, 1, -1, -1);
    QLinearGradient gradient(panel.topLeft(), panel.bottomRight());
    if (m_dragging) {
        gradient.setColorAt(0.0, primary(20));
        gradient.setColorAt(1.0, primary(40));
    } else {
        gradient.setColorAt(0.0, Qt::white);
        gradient.setColorAt(1.0, QColor(0xF3, 0xF4, 0xF6));
    }
    painter.setPen(QPen(m_dragging ? primary() : QColor::fromRgba(AppTheme::kOutline), 2));
    // Under the tints the panel stays opaque, so the shadow never shows through.
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(panel, kRadius, kRadius);
    // The gradient is painted over the white fill: a light primary tint during a drag, and white
    // to pale grey otherwise.
    painter.setBrush(gradient);
    painter.drawRoundedRect(panel, kRadius, kRadius);

    const QPointF centre = QRectF(m_iconArea->geometry()).center();
    const double scale = iconScale();
    // At scale 1 the circle is 88 px across and the glyph is 48 px.
    const double diameter = kCircle * scale;
    painter.setPen(Qt::NoPen);
    painter.setBrush(primary(m_dragging ? 52 : 26));
    painter.drawEllipse(centre, diameter / 2.0, diameter / 2.0);
    const int iconPixels = qRound(kIconSize * scale);
    painter.setFont(Icons::font(m_dragging ? IconStyle::filled : IconStyle::outlined, iconPixels));
    painter.setPen(primary());
    // The box is slightly larger than the glyph size, with its centre on the icon area.
    QRectF iconRect(0, 0, iconPixels + 4, iconPixels + 4);
    iconRect.moveCenter(centre);
    painter.drawText(iconRect, Qt::AlignCenter, m_dragging ? QStringLiteral("download") : QStringLiteral("image"));
}

void DropZone::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void DropZone::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

void DropZone::mousePressEvent(QMouseEvent* event) {
    // Records only a left press; the release decides whether it was a tap.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void DropZone::mouseReleaseEvent(QMouseEvent* event) {
    // A tap needs a left press and a left release inside the panel; releasing outside cancels it.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    // m_pressed is already cleared here, so the callback runs with the press state reset.
    if (click && m_callbacks.onTap) {
        m_callbacks.onTap();
    }
}

}  // namespace app
