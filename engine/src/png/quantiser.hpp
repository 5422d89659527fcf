#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "png/png_image.hpp"

namespace engine::png {

/// 8-bit pixels of one to four channels (grey, grey + alpha, RGB, RGBA) read as RGBA, the
/// way to_rgba8 converts them: grey fills R, G and B, a missing alpha reads 255. The
/// quantiser reads an image in place through it instead of a copy of four bytes a pixel.
class PixelView {
public:
    PixelView(const std::uint8_t* data, std::size_t pixels, std::size_t channels)
        : m_data(data), m_pixels(pixels), m_channels(channels) {}
    /// Whole RGBA pixels of the span; a trailing partial pixel is left out.
    explicit PixelView(std::span<const std::uint8_t> rgba) : PixelView(rgba.data(), rgba.size() / 4, 4) {}

    std::size_t size() const { return m_pixels; }
    PixelView first(std::size_t pixels) const { return {m_data, std::min(pixels, m_pixels), m_channels}; }

    Rgba operator[](std::size_t i) const {
        const std::uint8_t* p = m_data + i * m_channels;
        switch (m_channels) {
            case 1: return {p[0], p[0], p[0], 255};
            case 2: return {p[0], p[0], p[0], p[1]};
            case 3: return {p[0], p[1], p[2], 255};
            default: return {p[0], p[1], p[2], p[3]};
        }
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_pixels;
    std::size_t m_channels;
};

/// Exact nearest-colour search over a colour map of up to 256 entries: the entry of least
/// squared distance over RGBA, ties going to the lower index. Entries are sorted along one
/// axis (green, R+G+B or R+G+B+A, whichever spreads this map the most); since an axis's
/// difference squared, divided by its weight, never exceeds the full distance, the walk
/// outwards from the query stops each way once the axis alone is too far. The walk goes
/// four sorted entries at a time, their distances computed side by side (in float, exact:
/// every value is an integer below 2^24).
class ColourSearch {
public:
    ColourSearch() = default;
    explicit ColourSearch(std::span<const Rgba> map);

    /// hint: an entry likely to be near (the previous pixel's, say); it only sets where
    /// the search's bound starts, never the answer.
    std::uint8_t nearest(const Rgba& colour, std::uint8_t hint = 0) const;

private:
    static constexpr std::size_t kBlock = 4;

    int key(const Rgba& colour) const {
        return m_axis == 0 ? colour[1] : colour[0] + colour[1] + colour[2] + (m_axis == 2 ? colour[3] : 0);
    }

    std::vector<Rgba> m_map;
    int m_axis = 0;    ///< 0 green, 1 R+G+B, 2 R+G+B+A
    int m_weight = 1;  ///< axis difference² ≤ weight × distance: 1, 3, 4
    std::size_t m_blocks = 0;
    std::vector<int> m_keys;              ///< axis value of each sorted entry, ascending
    std::vector<std::uint8_t> m_indices;  ///< map index of each sorted entry
    /// Sorted entries' channels, one block of kBlock after another: R of the block, then
    /// G, B, A. The last block is padded with entries too far to be chosen.
    std::vector<float> m_channels;
    std::vector<std::uint16_t> m_start;   ///< first sorted position with key ≥ k, k = 0..max+1
};

/// A direct-mapped cache of exact answers in front of a colour search: colours repeat,
/// dithered ones within a row and from row to row, photographs' own over smooth areas.
/// Each entry holds the colour, its index and a mark that it is filled, so a hit is
/// always the search's own answer. One a thread: it is written on every miss.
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

/// Which loop NeuQuant's contest runs: the widest the processor offers, or a narrower one.
/// Every loop gives the same doubles; tests hold each narrower loop to that on a machine
/// whose widest loop would otherwise be the only one run.
enum class ContestLoop { widest, sse2, scalar };
void use_contest_loop(ContestLoop loop);

/// NeuQuant colour quantisation (Dekker's self-organising network) over RGBA: a ring of
/// neurons learns from a sample of the pixels, chosen by a prime step, with a learning
/// rate and neighbourhood that shrink as it goes and a frequency bias that keeps every
/// neuron in use. Runs in floating point, then refines its colours by a few passes of
/// nearest-mean updates. Deterministic for given pixels and sampling factor.
class NeuQuant {
public:
    /// rgba: 4 bytes a pixel. sampling_factor 1 learns from every pixel, 10 from a tenth.
    NeuQuant(std::span<const std::uint8_t> rgba, int sampling_factor, std::size_t colours = 256)
        : NeuQuant(PixelView(rgba), sampling_factor, colours) {}
    NeuQuant(const PixelView& pixels, int sampling_factor, std::size_t colours = 256);

    /// The learned colours, in network order; entries may repeat.
    const std::vector<Rgba>& colour_map() const { return m_map; }

    /// Index of the colour map entry nearest to the colour (squared distance over RGBA;
    /// ties go to the lower index).
    std::uint8_t nearest(const Rgba& colour, std::uint8_t hint = 0) const { return m_search.nearest(colour, hint); }
    const ColourSearch& search() const { return m_search; }

private:
    void learn(const PixelView& pixels, int sampling_factor);
    void refine(const PixelView& pixels, int sampling_factor);
    /// One sample's contest: the nearest neuron and the biased winner; ages every
    /// neuron's frequency and bias on the way.
    std::pair<std::size_t, std::size_t> contest(const double (&p)[4], double* freq, double* bias);
    void build_map();

    /// The neurons' channels, one vector a channel (R, G, B, A), so that the contest reads
    /// several neurons' values of a channel at once.
    std::array<std::vector<double>, 4> m_network;
    std::vector<Rgba> m_map;
    ColourSearch m_search;
};

}  // namespace engine::png
