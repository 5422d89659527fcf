#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "png/png_image.hpp"

namespace engine::png {

/// NeuQuant colour quantisation (Dekker's self-organising network) over RGBA: a ring of
/// neurons learns from a sample of the pixels, chosen by a prime step, with a learning
/// rate and neighbourhood that shrink as it goes and a frequency bias that keeps every
/// neuron in use. Runs in floating point, then refines its colours by a few passes of
/// nearest-mean updates. Deterministic for given pixels and sampling factor.
class NeuQuant {
public:
    /// rgba: 4 bytes a pixel. sampling_factor 1 learns from every pixel, 10 from a tenth.
    NeuQuant(std::span<const std::uint8_t> rgba, int sampling_factor, std::size_t colours = 256);

    /// The learned colours, in network order; entries may repeat.
    const std::vector<Rgba>& colour_map() const { return m_map; }

    /// Index of the colour map entry nearest to the colour (squared distance over RGBA;
    /// ties go to the lower index).
    std::uint8_t nearest(const Rgba& colour) const;

private:
    void learn(std::span<const std::uint8_t> rgba, int sampling_factor);
    void refine(std::span<const std::uint8_t> rgba, int sampling_factor);
    void build_map();

    std::vector<std::array<double, 4>> m_network;
    std::vector<Rgba> m_map;
    std::vector<std::uint8_t> m_by_green;     ///< map indices sorted by green, then index
    std::array<std::uint16_t, 257> m_green_start{};  ///< first position in m_by_green with green >= g
};

}  // namespace engine::png
