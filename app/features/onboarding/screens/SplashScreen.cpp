/*
 * Shows the start screen and decides where the app goes next. The constructor builds a hidden
 * column of logo, name and tagline, which paintEvent renders into a pixmap and draws centred,
 * using the opacity and scale that the entrance animation sets through opacityAt and scaleAt. At
 * the same time initializeApp waits a minimum time and reads whether onboarding was seen. It then
 * replaces the splash in its Navigator with either the main layout or the onboarding screen.
 */
#include "features/onboarding/screens/SplashScreen.hpp"

#include "core/async/Tasks.hpp"
#include "core/state/ProviderContainer.hpp"
#include "core/storage/PreferenceKeys.hpp"
#include "core/storage/PreferenceStore.hpp"
#include "features/navigation/screens/MainAppLayout.hpp"
#include "features/onboarding/screens/OnboardingScreen.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/widgets/Logo.hpp"
#include "shared/widgets/Navigator.hpp"
#include "shared/widgets/UiTiming.hpp"

#include <QEasingCurve>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <algorithm>

namespace app {

SplashScreen::SplashScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_column(new QWidget(this)), m_controller(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("splashScreen"));
    setProperty("variant", "page");
    setAttribute(Qt::WA_StyledBackground);

    m_column->setObjectName(QStringLiteral("splashContent"));
    auto* frame = new QFrame(m_column);
    frame->setObjectName(QStringLiteral("splashLogoFrame"));
    frame->setFixedSize(120, 120);
    frame->setStyleSheet(QStringLiteral("QFrame#splashLogoFrame { background: transparent; border-radius: 28px; }"));
    auto* glow = new QGraphicsDropShadowEffect(frame);
    QColor shadow = QColor::fromRgba(AppTheme::kPrimary);
    shadow.setAlphaF(0.35);
    glow->setColor(shadow);
    glow->setBlurRadius(30);
    glow->setOffset(0, 8);
    frame->setGraphicsEffect(glow);
    auto* logo = new Logo(120, frame);
    logo->move(0, 0);

    auto* name = new QLabel(QStringLiteral("Sablefin"), m_column);
    name->setObjectName(QStringLiteral("splashTitle"));
    name->setStyleSheet(QStringLiteral("font-size: 36px; font-weight: 700; color: %1;")
                            .arg(QColor::fromRgba(AppTheme::kOnSurface).name()));
    auto* tagline = new QLabel(QStringLiteral("Lightning fast image compression"), m_column);
    tagline->setObjectName(QStringLiteral("splashTagline"));
    tagline->setStyleSheet(QStringLiteral("font-size: 15px; color: %1;").arg(QColor::fromRgba(AppTheme::kMuted).name()));

    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(0);
    column->addWidget(frame, 0, Qt::AlignHCenter);
    column->addSpacing(28);
    column->addWidget(name, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(tagline, 0, Qt::AlignHCenter);
    // Drawn by paintEvent, faded and scaled as a whole.
    m_column->setAttribute(Qt::WA_DontShowOnScreen);
    m_column->hide();

    m_controller->setObjectName(QStringLiteral("splashEntrance"));
    m_controller->setStartValue(0.0);
    m_controller->setEndValue(1.0);
    // std::max keeps the duration at least 1 ms, should the configured timing come out as 0.
    m_controller->setDuration(std::max(1, UiTiming::ms(UiTiming::kSplashEntrance)));
    // Each animation step recomputes both values from the same progress and schedules a repaint.
    // The fields start at 0 and 0.8, so nothing is drawn before the first step.
    connect(m_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = opacityAt(value.toDouble());
        m_scale = scaleAt(value.toDouble());
        update();
    });
    m_controller->start();
    // The navigation task starts alongside the animation and does not wait for the entrance to
    // finish.
    launch(initializeApp());
}

double SplashScreen::opacityAt(double progress) {
    // Progress is doubled and clamped, so the fade completes at the half-way point and stays at 1
    // after it: progress 0.25 gives half 0.5, and progress 0.75 gives 1.
    const double half = std::clamp(progress * 2.0, 0.0, 1.0);
    // The standard ease-in: cubic Bézier (0.42, 0) (1, 1).
    static const QEasingCurve easeIn = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(1.0, 1.0), QPointF(1.0, 1.0));
        return curve;
    }();
    return easeIn.valueForProgress(half);
}

double SplashScreen::scaleAt(double progress) {
    const double half = std::clamp(progress * 2.0, 0.0, 1.0);
    // Scale runs from 0.8 at progress 0 to 1.0 at progress 0.5. The OutBack curve overshoots
    // before settling, so the content briefly draws slightly larger than full size.
    return 0.8 + 0.2 * QEasingCurve(QEasingCurve::OutBack).valueForProgress(half);
}

void SplashScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_column->adjustSize();
}

void SplashScreen::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // Nothing is drawn while the content is fully transparent, which also skips the offscreen
    // render before the first animation step.
    if (m_opacity <= 0.0) {
        return;
    }
    m_column->adjustSize();
    const QSize size = m_column->sizeHint();
    m_column->resize(size);
    const qreal ratio = devicePixelRatioF();
    // The pixmap is allocated in device pixels and tagged with the ratio, so the rendered column
    // stays sharp on high-density screens.
    QPixmap content(size * ratio);
    content.setDevicePixelRatio(ratio);
    content.fill(Qt::transparent);
    m_column->render(&content, QPoint(), QRegion(), QWidget::DrawChildren);

    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(m_opacity);
    // Translating to the centre before scaling, then drawing at minus half the size, makes the
    // content grow around the widget's centre rather than its top-left corner.
    painter.translate(rect().center());
    painter.scale(m_scale, m_scale);
    painter.drawPixmap(QPointF(-size.width() / 2.0, -size.height() / 2.0), content);
}

QCoro::Task<void> SplashScreen::initializeApp() {
    // Each co_await can outlive the screen, so the QPointer is checked after every suspension. The
    // container reference is taken up front so later code never reaches it through this.
    QPointer<SplashScreen> self = this;
    ProviderContainer& container = m_container;
    try {
        co_await QCoro::sleepFor(UiTiming::duration(UiTiming::kSplashMinimum));
        if (!self) {
            co_return;
        }
        const std::optional<bool> seen =
            co_await container.get(preferenceStoreProvider).getBool(QString(preferenceKeys::kHasSeenOnboarding));
        if (!self) {
            co_return;
        }
        Navigator* navigator = Navigator::of(self);
        if (!navigator) {
            throw std::logic_error("the splash is not in a navigator");
        }
        // An absent preference counts as not seen, so a first start goes to onboarding.
        if (seen.value_or(false)) {
            navigator->replaceWithFade(new MainAppLayout(container));
        } else {
            navigator->replaceWithFade(new OnboardingScreen(container));
        }
    } catch (...) {
        // Any failure ends here, including the logic_error thrown when there is no navigator. If
        // the screen and a navigator still exist, the main layout replaces the splash without a
        // fade; otherwise only the warning is logged.
        qWarning().noquote() << QStringLiteral("Error during initialization: ") + describeError(std::current_exception());
        if (self) {
            if (Navigator* navigator = Navigator::of(self)) {
                navigator->replace(new MainAppLayout(container));
            }
        }
    }
}

}  // namespace app
