#pragma once

#include "core/engine/FileResult.hpp"
#include "features/compression/models/ImageItem.hpp"
#include "features/settings/models/CompressionPreset.hpp"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace app {

class ProviderContainer;

using CompressionUpdateCallback = std::function<void(int index, const ImageItem& item)>;
using CompressionProgressCallback = std::function<void(int processed, int total)>;
/// Not awaited by the service.
using CompressionHistoryCallback =
    std::function<QCoro::Task<void>(ImageItem item, FileResult result, QString outputPath)>;

/// The optional named arguments of CompressionService::compressImages.
struct CompressionOptions {
    /// Sub-folder of the output folder per input path; inputs not in it go straight in.
    std::optional<QHash<QString, QString>> relativePaths = std::nullopt;
    /// Called once after every image, whatever its outcome.
    CompressionProgressCallback onProgress = nullptr;
    /// Called once for every output file copied into the output folder.
    CompressionHistoryCallback onHistoryItem = nullptr;
};

/// Runs images through the engine and copies the results into the output folder. Keeps
/// no state.
class CompressionService {
public:
    static constexpr int kGroupSize = 5;

    using UpdateCallback = CompressionUpdateCallback;
    using ProgressCallback = CompressionProgressCallback;
    using HistoryCallback = CompressionHistoryCallback;
    using Options = CompressionOptions;

    /// Compresses the file items in groups of five run together, every target format of
    /// an image one after another. Answers the items in the order given, each as its step
    /// ended (completed or failed); an image's failure never ends the call.
    QCoro::Task<QList<ImageItem>> compressImages(QList<ImageItem> images, UpdateCallback onUpdate,
                                                 QString outputFolder, CompressionPreset preset, int quality,
                                                 QStringList targetFormats, Options options = {});

    /// HOME/Pictures/Sablefin/Output (relative to the working folder without HOME), made
    /// when missing. Throws std::runtime_error when it cannot be made.
    QCoro::Task<QString> getDefaultOutputPath();

    /// Keeps the stored output folder when it exists and accepts a test write; otherwise
    /// makes the default folder and stores it. False when not even that could be done.
    QCoro::Task<bool> ensureOutputDirectoryAccess(ProviderContainer& container);

    /// The formats one image runs: the targets, except that a PNG under the single target
    /// "auto" runs "auto", "webp" and "avif".
    static QStringList formatsFor(const QString& extension, const QStringList& targetFormats);
};

}  // namespace app
