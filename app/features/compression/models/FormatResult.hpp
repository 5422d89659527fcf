#pragma once

#include <QString>
#include <QtGlobal>

namespace app {

/// The outcome of one target format for one image.
struct FormatResult {
    /// Upper-case extension of the output file ("WEBP", "PNG", "JPG", ...).
    QString format;
    qint64 compressedBytes = 0;
    /// Size of the input as the engine measured it.
    qint64 originalBytes = 0;
    bool sizeIncreased = false;
    /// Transparency was dropped (JPEG output of an image with alpha).
    bool alphaWarning = false;

    /// Percentage saved, rounded halves away from zero; 0 when the input size is 0.
    int getSavedPercent() const;

    bool operator==(const FormatResult&) const = default;
};

}  // namespace app
