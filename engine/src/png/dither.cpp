#include "png/dither.hpp"

#include <array>

#include <tbb/task_arena.h>

#include "png/quantiser.hpp"

namespace engine::png {

namespace {

/// A direct-mapped cache of exact answers in front of the colour search: dithered values
/// repeat, within a row and from row to row. Each entry holds the colour, its index and a
/// mark that it is filled, so a hit is always the search's own answer.
class CachedSearch {
public:
    explicit CachedSearch(const ColourSearch& search) : m_search(&search), m_entries(new std::uint64_t[kSize]()) {}

    std::uint8_t operator()(const Rgba& colour) {
        const std::uint32_t key = std::uint32_t{colour[0]} | std::uint32_t{colour[1]} << 8 |
                                  std::uint32_t{colour[2]} << 16 | std::uint32_t{colour[3]} << 24;
        std::uint64_t& entry = m_entries[(key * 0x9E3779B1u) >> (32 - kBits)];
        if ((entry & kFilled) != 0 && static_cast<std::uint32_t>(entry) == key)
            return m_last = static_cast<std::uint8_t>(entry >> 32);
        // Neighbouring pixels mostly map to the same entry, so the last answer starts the search.
        m_last = m_search->nearest(colour, m_last);
        entry = kFilled | std::uint64_t{m_last} << 32 | key;
        return m_last;
    }

private:
    static constexpr unsigned kBits = 12;
    static constexpr std::size_t kSize = std::size_t{1} << kBits;
    static constexpr std::uint64_t kFilled = std::uint64_t{1} << 40;

    const ColourSearch* m_search;
    std::unique_ptr<std::uint64_t[]> m_entries;
    std::uint8_t m_last = 0;
};

}  // namespace

QuantizedImage quantize_with_dither(const PixelView& pixels, std::uint32_t width, std::uint32_t height,
                                    int sampling_factor, std::size_t workers) {
    const PixelView image = pixels.first(std::size_t{width} * height);
    const NeuQuant quantiser(image, sampling_factor, 256);
    QuantizedImage out;
    out.palette = quantiser.colour_map();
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
