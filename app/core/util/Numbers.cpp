#include "core/util/Numbers.hpp"

#include <cmath>
#include <limits>

namespace app {
namespace {

// value / unit with one decimal, computed on integers so that ties and large sizes
// round exactly (no binary fractions involved).
QString tenths(qint64 bytes, qint64 unit, const char* suffix) {
    const qint64 scaled = (bytes * 10 * 2 + unit) / (2 * unit);
    return QStringLiteral("%1.%2 %3").arg(scaled / 10).arg(scaled % 10).arg(QLatin1String(suffix));
}

}  // namespace

int roundHalfAwayFromZero(double value) {
    const double rounded = std::round(value);
    if (std::isnan(rounded)) {
        return 0;
    }
    if (rounded >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (rounded <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(rounded);
}

int savedPercent(qint64 first, qint64 second) {
    if (first == 0) {
        return 0;
    }
    const double difference = static_cast<double>(first) - static_cast<double>(second);
    return roundHalfAwayFromZero(difference / static_cast<double>(first) * 100.0);
}

QString formatBytes(qint64 bytes) {
    constexpr qint64 kKilo = 1024;
    constexpr qint64 kMega = 1024 * 1024;
    if (bytes < kKilo) {
        return QStringLiteral("%1 B").arg(bytes);
    }
    if (bytes < kMega) {
        return tenths(bytes, kKilo, "KB");
    }
    // Sizes this large never occur for files; keep the arithmetic from overflowing.
    if (bytes > std::numeric_limits<qint64>::max() / 20) {
        return QStringLiteral("%1 MB").arg(QString::number(static_cast<double>(bytes) / kMega, 'f', 1));
    }
    return tenths(bytes, kMega, "MB");
}

}  // namespace app
