/*
 * Fixed key texts of the stored preferences. The store finds values by exact text, so respelling
 * one, its mixed snake and camel case included, leaves earlier values unfound.
 */
#pragma once

#include <QLatin1StringView>

namespace app::preferenceKeys {

inline constexpr QLatin1StringView kAppSettings{"app_settings"};
inline constexpr QLatin1StringView kCompressionHistory{"compression_history"};
inline constexpr QLatin1StringView kWatchedFolders{"watched_folders"};
inline constexpr QLatin1StringView kAutoStartEnabled{"auto_start_enabled"};
inline constexpr QLatin1StringView kHasSeenOnboarding{"hasSeenOnboarding"};
inline constexpr QLatin1StringView kHasSeenMainTutorial{"hasSeenMainTutorial"};

}  // namespace app::preferenceKeys
