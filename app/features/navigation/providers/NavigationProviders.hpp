#pragma once

#include "core/state/ProviderContainer.hpp"

namespace app {

/// The sidebar entry shown: 0 Compress, 1 Watch, 2 History, 3 Feedback, 4 Settings. Starts
/// at 0 in every run and is not stored; any other value shows the Compress screen and
/// highlights no entry.
///
///     container.get(selectedNavIndexProvider).setState(3);   // open Feedback
extern const Provider<StateValue<int>> selectedNavIndexProvider;

namespace navIndex {
inline constexpr int kCompress = 0;
inline constexpr int kWatch = 1;
inline constexpr int kHistory = 2;
inline constexpr int kFeedback = 3;
inline constexpr int kSettings = 4;
inline constexpr int kCount = 5;
}  // namespace navIndex

}  // namespace app
