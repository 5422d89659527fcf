/*
 * Looks a format label up, upper-cased, in a fixed table and returns its colour, with the AVIF
 * blue when nothing matches.
 */
#include "shared/theme/AppConstants.hpp"

#include <array>
#include <utility>

namespace app {

QColor AppConstants::getFormatColor(const QString& label) {
    static constexpr std::array<std::pair<const char*, QRgb>, 5> kColors{{
        {"AVIF", 0xFF2196F3},
        {"WEBP", 0xFF9C27B0},
        {"PNG", 0xFF009688},
        {"JPEG", 0xFFFF9800},
        {"JPG", 0xFFFF9800},
    }};
    // Upper-casing lets "jpg" and "Jpeg" match; JPG and JPEG share one orange.
    const QString upper = label.toUpper();
    for (const auto& [name, colour] : kColors) {
        if (upper == QLatin1String(name)) {
            return QColor::fromRgba(colour);
        }
    }
    return QColor::fromRgba(0xFF2196F3);
}

}  // namespace app
