#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "png/png_image.hpp"
#include "png/quantiser.hpp"

namespace engine::png {

struct QuantizedImage {
    std::vector<Rgba> palette;          ///< always 256 entries
    std::vector<std::uint8_t> indices;  ///< width × height, row-major
};

/// Trains NeuQuant on the pixels and maps them onto its 256 colours with Floyd–Steinberg
/// error diffusion (left to right on every row; alpha diffused like colour).
QuantizedImage quantize_with_dither(const PixelView& image, std::uint32_t width, std::uint32_t height,
                                    int sampling_factor);
QuantizedImage quantize_with_dither(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                                    int sampling_factor);

/// Floyd–Steinberg mapping of RGBA pixels onto a palette, with `nearest(Rgba) -> index`
/// as the colour search. Each pixel's float value is clamped and truncated before the
/// search, and the error is measured from that integer value, so what clamping and
/// truncation cut off is not carried on. Error that would leave the image is dropped.
/// Only two rows of float errors are held (the row being mapped and the one below), not
/// the whole image; each pixel's sums are made in the same order as with a whole-image
/// buffer, so the result is the same to the bit.
template <class Nearest>
std::vector<std::uint8_t> diffuse_errors(const PixelView& image, std::uint32_t width, std::uint32_t height,
                                         std::span<const Rgba> palette, Nearest&& nearest) {
    const std::size_t pixels = std::size_t{width} * height;
    const std::size_t available = std::min(image.size(), pixels);
    const std::size_t row_floats = std::size_t{width} * 4;
    // A row starts as its own pixels (zero past the end of a short buffer).
    auto load_row = [&](std::vector<float>& row, std::size_t y) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t at = y * width + x;
            const Rgba pixel = at < available ? image[at] : Rgba{};
            for (int c = 0; c < 4; ++c) row[x * 4 + c] = static_cast<float>(pixel[c]);
        }
    };
    std::vector<float> current(row_floats), below_row(row_floats);
    if (height > 0) load_row(current, 0);
    std::vector<std::uint8_t> indices;
    indices.reserve(pixels);
    auto spread = [](std::vector<float>& row, std::size_t x, const int (&err)[4], float weight) {
        float* target = row.data() + x * 4;
        for (int c = 0; c < 4; ++c) target[c] += static_cast<float>(err[c]) * weight;
    };
    for (std::size_t y = 0; y < height; ++y) {
        const bool below = y + 1 < height;
        if (below) load_row(below_row, y + 1);
        for (std::size_t x = 0; x < width; ++x) {
            const float* here = current.data() + x * 4;
            Rgba value{};
            for (int c = 0; c < 4; ++c) value[c] = static_cast<std::uint8_t>(std::clamp(here[c], 0.0f, 255.0f));
            const std::uint8_t index = nearest(value);
            indices.push_back(index);
            const Rgba& chosen = palette[index];
            int err[4];
            for (int c = 0; c < 4; ++c) err[c] = int(value[c]) - int(chosen[c]);
            const bool right = x + 1 < width;
            if (right) spread(current, x + 1, err, 7.0f / 16);
            if (below && x > 0) spread(below_row, x - 1, err, 3.0f / 16);
            if (below) spread(below_row, x, err, 5.0f / 16);
            if (below && right) spread(below_row, x + 1, err, 1.0f / 16);
        }
        current.swap(below_row);
    }
    return indices;
}

template <class Nearest>
std::vector<std::uint8_t> diffuse_errors(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                         std::uint32_t height, std::span<const Rgba> palette, Nearest&& nearest) {
    return diffuse_errors(PixelView(rgba), width, height, palette, std::forward<Nearest>(nearest));
}

}  // namespace engine::png
