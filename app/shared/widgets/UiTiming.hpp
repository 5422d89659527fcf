#pragma once

#include <chrono>

namespace app {

/// Every duration the screens wait or animate for, in one table, and one scale factor
/// that tests set (0.01 turns the 2 s splash into 20 ms) so that no test sleeps through
/// a real wait.
///
///     animation->setDuration(UiTiming::ms(UiTiming::kFadeIn));
///     QTimer::singleShot(UiTiming::ms(UiTiming::kSnackBar), ...);
class UiTiming {
public:
    UiTiming() = delete;

    // Nominal values, in milliseconds.
    static constexpr int kSplashEntrance = 1500;  ///< the splash's fade and scale
    static constexpr int kSplashMinimum = 2000;   ///< the splash stays at least this long
    static constexpr int kFadeIn = 500;           ///< a fade route, forward
    static constexpr int kFadeOut = 300;          ///< a fade route, reverse
    static constexpr int kPageMove = 300;         ///< an onboarding page move
    static constexpr int kPageTransition = 300;   ///< the default push/pop transition
    static constexpr int kSnackBar = 4000;        ///< how long a snack bar stays
    static constexpr int kSnackBarFade = 150;     ///< a snack bar's fade in and out
    static constexpr int kThemeChange = 200;
    static constexpr int kHover = 120;            ///< hover tints of the sidebar

    /// `nominal` × the scale, rounded; at least 0.
    static int ms(int nominal);
    static std::chrono::milliseconds duration(int nominal) { return std::chrono::milliseconds(ms(nominal)); }

    static double scale();
    /// 1 in the product; tests make it small. Returns the scale it replaces.
    static double setScale(double scale);
};

}  // namespace app
