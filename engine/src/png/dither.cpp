#include "png/dither.hpp"

#include "png/quantiser.hpp"

namespace engine::png {

QuantizedImage quantize_with_dither(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                                    int sampling_factor) {
    const std::size_t pixels = std::size_t{width} * height;
    const auto image = rgba.first(std::min(rgba.size(), pixels * 4));
    const NeuQuant quantiser(image, sampling_factor, 256);
    QuantizedImage out;
    out.palette = quantiser.colour_map();
    // Neighbouring pixels mostly map to the same entry, so the last answer starts each search.
    std::uint8_t last = 0;
    out.indices = diffuse_errors(image, width, height, out.palette,
                                 [&](const Rgba& colour) { return last = quantiser.nearest(colour, last); });
    return out;
}

}  // namespace engine::png
