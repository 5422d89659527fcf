/*
 * A translucent layer over a window that steps through coach marks, cutting a rounded hole around
 * each target and showing its heading, its text and a SKIP button. showLater defers the first goTo
 * to the event loop. A click anywhere advances, and marks whose target is not on screen are passed
 * over. finish calls onSkip or onFinish once, then shrinks the hole before the layer deletes
 * itself. m_move animates the hole from m_from to m_to, m_pulse loops a ring around it, and an
 * event filter on the window refits the layer on resize.
 */
#include "features/tutorial/screens/CoachMarkOverlay.hpp"

#include "shared/widgets/TutorialKeys.hpp"
#include "shared/widgets/UiTiming.hpp"


#include <algorithm>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace app {
namespace {

constexpr int kTextWidth = 380;
constexpr int kTextGap = 24;

// Each edge is rounded on its own, so at t = 0.5 between left edges 0 and 11 the left is
// lround(5.5) = 6.
QRect lerp(const QRect& a, const QRect& b, double t) {
    const auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QRect(QPoint(mix(a.left(), b.left()), mix(a.top(), b.top())),
                 QPoint(mix(a.right(), b.right()), mix(a.bottom(), b.bottom())));
}

}  // namespace

CoachMarkOverlay::CoachMarkOverlay(QWidget* window, QList<CoachMark> marks, Options options, Callbacks callbacks)
    : QWidget(window), m_marks(std::move(marks)), m_options(options), m_callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("coachMarkOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    hide();

    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("coachMarkHeading"));
    m_heading->setProperty("variant", QStringLiteral("coachHeading"));
    m_heading->setWordWrap(true);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("coachMarkText"));
    m_text->setProperty("variant", QStringLiteral("coachText"));
    m_text->setWordWrap(true);
    for (QLabel* label : {m_heading, m_text}) {
        // The labels let clicks through, so a click on the text advances the tour like a click
        // anywhere else.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setFixedWidth(kTextWidth);
    }
    QFont heading = font();
    heading.setPixelSize(24);
    heading.setWeight(QFont::Bold);
    m_heading->setFont(heading);
    QFont text = font();
    text.setPixelSize(16);
    m_text->setFont(text);

    m_skip = new QPushButton(QStringLiteral("SKIP"), this);
    m_skip->setObjectName(QStringLiteral("coachMarkSkip"));
    m_skip->setProperty("variant", QStringLiteral("coachSkip"));
    m_skip->setCursor(Qt::PointingHandCursor);
    connect(m_skip, &QPushButton::clicked, this, [this] { finish(true); });

    m_move = new QVariantAnimation(this);
    m_move->setStartValue(0.0);
    m_move->setEndValue(1.0);
    m_move->setDuration(UiTiming::ms(m_options.moveMs));
    m_move->setEasingCurve(QEasingCurve::InOutCubic);
    // Each animation step repaints, because paintEvent reads the animations' current values
    // itself.
    connect(m_move, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_move, &QVariantAnimation::finished, this, [this] {
        // When the closing shrink ends the layer removes itself; an ordinary move does nothing
        // here.
        if (m_closing) {
            deleteLater();
        }
    });

    m_pulse = new QVariantAnimation(this);
    m_pulse->setStartValue(0.0);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(std::max(1, UiTiming::ms(m_options.pulseMs)));
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));

    window->installEventFilter(this);
}

void CoachMarkOverlay::showLater() {
    // The zero timer runs once control returns to the event loop, so the geometry and the first
    // mark are taken then and not inside the caller.
    QTimer::singleShot(0, this, [this] {
        setGeometry(parentWidget()->rect());
        show();
        raise();
        m_pulse->start();
        goTo(0);
    });
}

QString CoachMarkOverlay::currentIdentifier() const {
    return m_index >= 0 && m_index < m_marks.size() ? m_marks[m_index].identifier : QString();
}

QRect CoachMarkOverlay::targetRect(int index) const {
    const QWidget* target = m_marks[index].target ? m_marks[index].target->widget() : nullptr;
    // A null or hidden target, or one in another window, gives an empty rect, which goTo treats as
    // not on screen.
    if (!target || !target->isVisible() || target->window() != parentWidget()->window()) {
        return {};
    }
    const QPoint topLeft = target->mapTo(parentWidget(), QPoint(0, 0));
    return QRect(topLeft, target->size())
        .adjusted(-m_options.padding, -m_options.padding, m_options.padding, m_options.padding);
}

QRect CoachMarkOverlay::highlightRect() const {
    if (m_move->state() == QAbstractAnimation::Running) {
        return lerp(m_from, m_to, m_move->currentValue().toDouble());
    }
    return m_to;
}

bool CoachMarkOverlay::isMoving() const {
    return m_move->state() == QAbstractAnimation::Running;
}

void CoachMarkOverlay::goTo(int index) {
    // Marks whose target is not on screen are passed over.
    while (index < m_marks.size() && targetRect(index).isEmpty()) {
        ++index;
    }
    if (index >= m_marks.size()) {
        // A tour that showed nothing was not seen.
        finish(m_index < 0 ? true : false);
        return;
    }
    const QRect target = targetRect(index);
    // The first mark grows out of its target's centre; later ones move from the last.
    m_from = m_index < 0 ? QRect(target.center(), QSize(0, 0)) : highlightRect();
    m_to = target;
    m_index = static_cast<int>(index);
    m_heading->setText(m_marks[index].heading);
    m_text->setText(m_marks[index].text);
    m_text->setAlignment(m_marks[index].textAlignment);
    m_heading->setAlignment(m_marks[index].textAlignment);
    placeTexts();
    m_skip->show();
    // Stopping before starting restarts the move from 0 even mid-move; m_from already holds where
    // the hole was.
    m_move->stop();
    m_move->start();
    update();
}

void CoachMarkOverlay::finish(bool skipped) {
    // Runs only once; later calls return at once.
    if (m_closing) {
        return;
    }
    const bool shownAny = m_index >= 0;
    m_closing = true;
    m_heading->hide();
    m_text->hide();
    m_skip->hide();
    parentWidget()->removeEventFilter(this);
    if (shownAny) {
        const auto& callback = skipped ? m_callbacks.onSkip : m_callbacks.onFinish;
        if (callback) {
            callback();
        }
    }
    m_index = -1;
    // The highlight leaves its target before the layer goes.
    m_from = highlightRect();
    m_to = QRect(m_from.center(), QSize(0, 0));
    m_move->stop();
    // With nothing shown, a zero-length move or a hidden layer there is no shrink to watch, so the
    // layer goes at once; otherwise the move's finished handler deletes it.
    if (!shownAny || m_move->duration() == 0 || !isVisible()) {
        deleteLater();
        return;
    }
    m_move->start();
}

void CoachMarkOverlay::placeTexts() {
    const CoachMark& mark = m_marks[m_index];
    m_heading->adjustSize();
    m_text->adjustSize();
    const int block = m_heading->height() + 8 + m_text->height();
    QPoint origin;
    // Below the target and centred on it; if the block would come within 16 units of the bottom it
    // flips above the target, but no higher than the 16-unit top margin. Any other placement goes
    // to the right, centred vertically.
    if (mark.placement == CoachMark::Placement::below) {
        origin = QPoint(m_to.center().x() - kTextWidth / 2, m_to.bottom() + kTextGap);
        if (origin.y() + block > height() - 16) {
            origin.setY(std::max(16, m_to.top() - kTextGap - block));
        }
    } else {
        origin = QPoint(m_to.right() + kTextGap, m_to.center().y() - block / 2);
    }
    // The last clamps keep the block 16 units inside the layer; the inner max keeps the range
    // valid when the layer is narrower than the text plus margins, e.g. width 300 gives max(16,
    // -96) = 16.
    origin.setX(std::clamp(origin.x(), 16, std::max(16, width() - kTextWidth - 16)));
    origin.setY(std::clamp(origin.y(), 16, std::max(16, height() - block - 16)));
    m_heading->move(origin);
    m_text->move(origin.x(), origin.y() + m_heading->height() + 8);
    m_heading->show();
    m_text->show();
    m_skip->adjustSize();
    m_skip->move(width() - m_skip->width() - 24, 24);
}

void CoachMarkOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = m_options.colour;
    tint.setAlphaF(m_options.opacity);
    QPainterPath layer;
    layer.addRect(rect());
    const QRect hole = highlightRect();
    if (!hole.isEmpty()) {
        QPainterPath cut;
        cut.addRoundedRect(QRectF(hole), 12, 12);
        // The hole is cut out of the tint path, so the target shows through untinted.
        layer = layer.subtracted(cut);
    }
    painter.fillPath(layer, tint);
    if (!hole.isEmpty() && !m_closing) {
        // The pulse: a white ring breathing out from the highlight's edge.
        const double phase = m_pulse->currentValue().toDouble();
        // Over one pulse the ring grows from 2 units to 8 at mid-phase and back to 2, while its
        // alpha falls from 0.7 to 0.25.
        const double grow = 2.0 + 6.0 * std::sin(phase * M_PI);
        QColor ring = Qt::white;
        ring.setAlphaF(0.25 + 0.45 * (1.0 - phase));
        painter.setPen(QPen(ring, 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(hole).adjusted(-grow, -grow, grow, grow), 12 + grow, 12 + grow);
    }
}

void CoachMarkOverlay::mousePressEvent(QMouseEvent* event) {
    // Accepted, so clicks never reach the widgets under the layer, even while it is closing.
    event->accept();
    if (m_closing || m_index < 0) {
        return;
    }
    goTo(m_index + 1);
}

bool CoachMarkOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        setGeometry(parentWidget()->rect());
        if (m_index >= 0) {
            // The target may have moved with the resize, so the hole jumps to its new place
            // without animation and the texts follow.
            m_to = targetRect(m_index);
            placeTexts();
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace app
