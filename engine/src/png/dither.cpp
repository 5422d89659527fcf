#include "png/dither.hpp"

#include "png/quantiser.hpp"

namespace engine::png {

QuantizedImage quantize_with_dither(const PixelView& pixels, std::uint32_t width, std::uint32_t height,
                                    int sampling_factor) {
    const PixelView image = pixels.first(std::size_t{width} * height);
    const NeuQuant quantiser(image, sampling_factor, 256);
    QuantizedImage out;
    out.palette = quantiser.colour_map();
    // Neighbouring pixels mostly map to the same entry, so the last answer starts each search.
    std::uint8_t last = 0;
    out.indices = diffuse_errors(image, width, height, out.palette,
                                 [&](const Rgba& colour) { return last = quantiser.nearest(colour, last); });
    return out;
}

QuantizedImage quantize_with_dither(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                                    int sampling_factor) {
    return quantize_with_dither(PixelView(rgba), width, height, sampling_factor);
}

}  // namespace engine::png
