#pragma once

namespace app::compressTimings {

// Nominal durations of the Compress screen, in milliseconds; always used through
// UiTiming::ms so that tests can scale them.
inline constexpr int kChipToggle = 150;    ///< a format chip's change of look
inline constexpr int kSwitchToggle = 150;  ///< the switch's knob
inline constexpr int kRowAnimation = 1200; ///< one turn of the row spinner and folder bar

}  // namespace app::compressTimings
