#pragma once

#include <QString>
#include <QtGlobal>

namespace app {

/// Rounds to the nearest integer, halves away from zero (12.5 -> 13, -12.5 -> -13); the
/// result is clamped to the range of int.
int roundHalfAwayFromZero(double value);

/// Percentage saved going from `first` to `second` bytes: (first - second) / first * 100,
/// rounded halves away from zero; 0 when `first` is 0. Negative when the size grew.
int savedPercent(qint64 first, qint64 second);

/// A byte count for people: "1023 B", "1.0 KB", "1024.0 KB", "1.0 MB" (one decimal,
/// rounded to the nearest tenth).
QString formatBytes(qint64 bytes);

}  // namespace app
