/*
 * Lays out all pages side by side and scrolls them by a fractional position in pages, where page i
 * sits at (i − position) × width. An animation or a drag changes the position through setPosition,
 * which lays the pages out again and emits positionChanged; settle fixes the current page and
 * emits pageChanged only when it differs. Presses on the view or, through the event filter, on any
 * page widget start a drag, and the release snaps to the nearest page or flicks one page on.
 */
#include "features/onboarding/screens/PageView.hpp"

#include "shared/widgets/UiTiming.hpp"

#include <QDateTime>
#include <QMouseEvent>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace app {

namespace {
constexpr double kDragStart = 6.0;       // pixels before a press becomes a drag
constexpr double kFlickVelocity = 0.5;   // pixels per millisecond
}  // namespace

PageView::PageView(QWidget* parent) : QWidget(parent), m_move(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("pageView"));
    m_move->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_move, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setPosition(value.toDouble()); });
    connect(m_move, &QVariantAnimation::finished, this, [this] { settle(m_target); });
}

void PageView::addPage(QWidget* page) {
    page->setParent(this);
    // Filters the page and the children it has at this point, so a drag begun on a label or button
    // moves the pages too.
    page->installEventFilter(this);
    for (QWidget* child : page->findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
    m_pages.push_back(page);
    page->show();
    layoutPages();
}

bool PageView::isMoving() const {
    return m_move->state() == QAbstractAnimation::Running || m_dragging;
}

void PageView::animateToPage(int index) {
    index = std::clamp(index, 0, std::max(0, count() - 1));
    m_target = index;
    m_move->stop();
    const int duration = UiTiming::ms(UiTiming::kPageMove);
    // No animation when durations are off or the view is already there; the page settles at once.
    if (duration <= 0 || m_position == index) {
        setPosition(index);
        settle(index);
        return;
    }
    m_move->setStartValue(m_position);
    m_move->setEndValue(double(index));
    m_move->setDuration(duration);
    m_move->start();
}

void PageView::jumpToPage(int index) {
    m_move->stop();
    index = std::clamp(index, 0, std::max(0, count() - 1));
    setPosition(index);
    settle(index);
}

void PageView::settle(int index) {
    m_target = index;
    if (m_current != index) {
        m_current = index;
        emit pageChanged(index);
    }
}

void PageView::setPosition(double position) {
    m_position = position;
    layoutPages();
    emit positionChanged(position);
}

void PageView::layoutPages() {
    const int w = width();
    for (int i = 0; i < count(); ++i) {
        // E.g. width 600 at position 0.25 puts page 0 at x −150 and page 1 at 450.
        m_pages[i]->setGeometry(int(std::lround((i - m_position) * w)), 0, w, height());
    }
}

void PageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPages();
}

// Takes global positions, so points from the view and from filtered children share one frame.
void PageView::beginDrag(QPointF at) {
    m_pressed = true;
    m_dragging = false;
    m_pressAt = at;
    m_pressPosition = m_position;
    m_pressTime = QDateTime::currentMSecsSinceEpoch();
}

void PageView::dragTo(QPointF at) {
    if (!m_pressed || width() <= 0) {
        return;
    }
    const double dx = at.x() - m_pressAt.x();
    // Under 6 pixels of horizontal travel, the press stays a click.
    if (!m_dragging && std::abs(dx) < kDragStart) {
        return;
    }
    if (!m_dragging) {
        m_dragging = true;
        m_move->stop();
    }
    // E.g. from position 0, a 150-pixel drag to the left at width 600 gives 0.25.
    const double position = std::clamp(m_pressPosition - dx / width(), 0.0, double(std::max(0, count() - 1)));
    setPosition(position);
}

void PageView::endDrag(QPointF at) {
    if (!m_pressed) {
        return;
    }
    m_pressed = false;
    if (!m_dragging) {
        return;
    }
    m_dragging = false;
    const double dx = at.x() - m_pressAt.x();
    const qint64 elapsed = std::max<qint64>(1, QDateTime::currentMSecsSinceEpoch() - m_pressTime);
    int target = int(std::lround(m_position));
    // Faster than 0.5 px/ms moves one page from the press position, whatever the distance: e.g.
    // −100 px in 100 ms from page 1 targets page 2. Slower drags round to the nearest page, and
    // animateToPage clamps the target.
    if (std::abs(dx) / elapsed > kFlickVelocity) {
        target = dx < 0 ? int(std::floor(m_pressPosition)) + 1 : int(std::ceil(m_pressPosition)) - 1;
    }
    animateToPage(target);
}

void PageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        beginDrag(event->globalPosition());
        event->accept();
    }
}

void PageView::mouseMoveEvent(QMouseEvent* event) {
    dragTo(event->globalPosition());
}

void PageView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        endDrag(event->globalPosition());
    }
}

// Drags that start on a page's children move the pages too.
bool PageView::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            beginDrag(mouse->globalPosition());
        }
        // The press still reaches the child, so children keep their own press handling.
        return false;
    }
    case QEvent::MouseMove:
        dragTo(static_cast<QMouseEvent*>(event)->globalPosition());
        // Once a drag has begun, moves are swallowed, so the child under the pointer no longer
        // reacts.
        return m_dragging;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const bool wasDragging = m_dragging;
            endDrag(mouse->globalPosition());
            // A release that ends a drag never reaches the child, so it does not complete a click
            // there.
            return wasDragging;
        }
        return false;
    }
    default:
        return false;
    }
}

}  // namespace app
