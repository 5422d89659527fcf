#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace app {

/// One onboarding page.
struct OnboardingSlide {
    QString title;
    QString description;
    QString icon;  ///< a Material icon name, drawn outlined
    QColor color;
};

/// The three slides, in order.
QList<OnboardingSlide> onboardingSlides();

}  // namespace app
