#pragma once

#include "core/state/ProviderContainer.hpp"
#include "features/settings/providers/SettingsNotifier.hpp"

namespace app {

/// The settings holder; its first use starts reading the stored record.
extern const Provider<SettingsNotifier> settingsProvider;

}  // namespace app
