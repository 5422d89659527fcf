#pragma once

#include "core/state/ProviderContainer.hpp"
#include "features/history/providers/HistoryNotifier.hpp"

namespace app {

/// The history holder; its first use starts reading the stored list.
extern const Provider<HistoryNotifier> historyProvider;

/// Number of entries.
extern const Provider<Derived<int>> totalCompressionsStat;
/// Bytes saved over all entries (entries that grew lower it).
extern const Provider<Derived<qint64>> totalSpaceSavedStat;
/// Mean saved percentage, rounded halves away from zero; 0 for no entries.
extern const Provider<Derived<int>> averageSavingsPercent;

}  // namespace app
