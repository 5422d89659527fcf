/*
 * Trains NeuQuant on the first width × height pixels and takes its 256-colour map as the palette.
 * It then dithers onto that palette with the wavefront mapper, and each worker gets its own
 * CachedSearch over the quantiser's search.
 */
#include "png/dither.hpp"

#include <tbb/task_arena.h>

#include "png/quantiser.hpp"

namespace engine::png {

QuantizedImage quantize_with_dither(const PixelView& pixels, std::uint32_t width, std::uint32_t height,
                                    int sampling_factor, std::size_t workers) {
    const PixelView image = pixels.first(std::size_t{width} * height);
    const NeuQuant quantiser(image, sampling_factor, 256);
    QuantizedImage out;
    out.palette = quantiser.colour_map();
    // Zero means as many workers as the current task arena allows.
    if (workers == 0) workers = static_cast<std::size_t>(tbb::this_task_arena::max_concurrency());
    out.indices = diffuse_errors_parallel(
        image, width, height, out.palette, [&] { return CachedSearch(quantiser.search()); }, workers);
    return out;
}

QuantizedImage quantize_with_dither(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                                    int sampling_factor, std::size_t workers) {
    return quantize_with_dither(PixelView(rgba), width, height, sampling_factor, workers);
}

}  // namespace engine::png
