#include "shared/widgets/UiTiming.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace app {

namespace {
double g_scale = 1.0;
}

int UiTiming::ms(int nominal) {
    // Rounds to the nearest value, so 1500 at a scale of 0.01 gives 15.
    return std::max(0, static_cast<int>(std::lround(nominal * g_scale)));
}

double UiTiming::scale() {
    return g_scale;
}

double UiTiming::setScale(double scale) {
    // A negative scale is stored as 0, which makes every duration 0.
    return std::exchange(g_scale, std::max(0.0, scale));
}

}  // namespace app
