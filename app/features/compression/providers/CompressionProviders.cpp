/*
 * Declares the compression feature's shared state as providers. The queue is held by an
 * ImageListNotifier, and the run sets plain flags and values. Derived totals recompute from the
 * queue they watch, and the saved-percent total watches the two size totals, so a queue change
 * flows through both to it.
 */
#include "features/compression/providers/CompressionProviders.hpp"

#include "core/util/Numbers.hpp"

namespace app {
namespace {

// Takes a file's compressed size, or its original size while it has none. A folder recurses over
// its children, so every file in nested folders is counted once. Example: a folder holding a
// 100-byte file compressed to 40 and an untouched 60-byte file gives 100.
qint64 compressedOrOriginal(const ImageItem& item) {
    if (!item.isFolder()) {
        return item.compressedSizeInBytes().value_or(item.sizeInBytes());
    }
    qint64 total = 0;
    for (const ImageItem& child : item.children()) {
        total += compressedOrOriginal(child);
    }
    return total;
}

}  // namespace

const Provider<ImageListNotifier> imageListProvider{
    "imageListProvider", [](ProviderContainer& container) { return std::make_unique<ImageListNotifier>(container); }};

const Provider<StateValue<bool>> isCompressingProvider{"isCompressingProvider", stateValueFactory(false)};

const Provider<StateValue<double>> compressionProgressProvider{"compressionProgressProvider", stateValueFactory(0.0)};

const Provider<StateValue<std::optional<QString>>> lastOutputPathProvider{
    "lastOutputPathProvider", stateValueFactory(std::optional<QString>())};

const Provider<StateValue<bool>> hasCompletedCompressionProvider{"hasCompletedCompressionProvider",
                                                                 stateValueFactory(false)};

const Provider<Derived<qint64>> totalOriginalSizeProvider{
    "totalOriginalSizeProvider", derivedFactory<qint64>([](DerivedRef& ref) {
        qint64 total = 0;
        for (const ImageItem& item : ref.watch(imageListProvider)) {
            total += item.sizeInBytes();
        }
        return total;
    })};

const Provider<Derived<qint64>> totalCompressedSizeProvider{
    "totalCompressedSizeProvider", derivedFactory<qint64>([](DerivedRef& ref) {
        qint64 total = 0;
        for (const ImageItem& item : ref.watch(imageListProvider)) {
            total += compressedOrOriginal(item);
        }
        return total;
    })};

const Provider<Derived<int>> totalSavedPercentProvider{
    "totalSavedPercentProvider", derivedFactory<int>([](DerivedRef& ref) {
        return savedPercent(ref.watch(totalOriginalSizeProvider), ref.watch(totalCompressedSizeProvider));
    })};

}  // namespace app
