#pragma once

#include <avif/avif.h>

#include "error.hpp"

namespace engine {

/// The libavif entry points the engine uses. libavif brings the AV1 codecs and two dozen
/// shared libraries with it; loading it only when a file needs AVIF keeps every other run
/// quick to start, and the app starts one run per file and format.
struct AvifLibrary {
    decltype(&::avifResultToString) resultToString;
    decltype(&::avifRGBImageSetDefaults) rgbImageSetDefaults;
    decltype(&::avifRWDataFree) rwDataFree;
    decltype(&::avifImageCreate) imageCreate;
    decltype(&::avifImageDestroy) imageDestroy;
    decltype(&::avifImageAllocatePlanes) imageAllocatePlanes;
    decltype(&::avifImageYUVToRGB) imageYUVToRGB;
    decltype(&::avifImageRGBToYUV) imageRGBToYUV;
    decltype(&::avifEncoderCreate) encoderCreate;
    decltype(&::avifEncoderDestroy) encoderDestroy;
    decltype(&::avifEncoderWrite) encoderWrite;
    decltype(&::avifDecoderCreate) decoderCreate;
    decltype(&::avifDecoderDestroy) decoderDestroy;
    decltype(&::avifDecoderSetIOMemory) decoderSetIOMemory;
    decltype(&::avifDecoderParse) decoderParse;
    decltype(&::avifDecoderNextImage) decoderNextImage;
};

/// Loads libavif on first use (thread-safe); later calls return the same table, or the
/// same failure.
Result<const AvifLibrary*> avif_library();

}  // namespace engine
