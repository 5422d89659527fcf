#pragma once

#include "core/state/ProviderContainer.hpp"
#include "features/compression/providers/ImageListNotifier.hpp"

#include <QString>

#include <optional>

namespace app {

extern const Provider<ImageListNotifier> imageListProvider;
/// True while a queue run works.
extern const Provider<StateValue<bool>> isCompressingProvider;
/// Images finished / images handed to the run, 0.0 to 1.0.
extern const Provider<StateValue<double>> compressionProgressProvider;
/// The output folder of the last run.
extern const Provider<StateValue<std::optional<QString>>> lastOutputPathProvider;
extern const Provider<StateValue<bool>> hasCompletedCompressionProvider;

/// Sum of the top-level entries' sizes.
extern const Provider<Derived<qint64>> totalOriginalSizeProvider;
/// Compressed sizes, or the original size of what has none yet.
extern const Provider<Derived<qint64>> totalCompressedSizeProvider;
extern const Provider<Derived<int>> totalSavedPercentProvider;

}  // namespace app
