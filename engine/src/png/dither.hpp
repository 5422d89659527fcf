#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

#include "png/png_image.hpp"
#include "png/quantiser.hpp"

namespace engine::png {

struct QuantizedImage {
    std::vector<Rgba> palette;          ///< always 256 entries
    std::vector<std::uint8_t> indices;  ///< width × height, row-major
};

/// Trains NeuQuant on the pixels and maps them onto its 256 colours with Floyd–Steinberg
/// error diffusion (left to right on every row; alpha diffused like colour). The mapping
/// runs on up to `workers` threads of the pool (0: as many as the pool has); the indices
/// are the same for any count.
QuantizedImage quantize_with_dither(const PixelView& image, std::uint32_t width, std::uint32_t height,
                                    int sampling_factor, std::size_t workers = 0);
QuantizedImage quantize_with_dither(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                                    int sampling_factor, std::size_t workers = 0);

namespace dither_detail {

/// Row y's pixels as floats (zero past the end of a short buffer).
inline void load_row(const PixelView& image, std::size_t available, std::uint32_t width, std::size_t y, float* row) {
    for (std::size_t x = 0; x < width; ++x) {
        const std::size_t at = y * width + x;
        const Rgba pixel = at < available ? image[at] : Rgba{};
        for (int c = 0; c < 4; ++c) row[x * 4 + c] = static_cast<float>(pixel[c]);
    }
}

inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

/// Busy waits before a worker sleeps until the row above moves on.
constexpr unsigned kSpins = 8192;

/// How often a row tells the row below how far it has come, in pixels.
constexpr std::size_t kProgressStep = 16;

/// Maps one row. `here` holds the row's pixels plus everything the row above spread into
/// them; `below` (null on the last row) receives this row's share for the next. What goes
/// to the right neighbour is carried in registers and added last, exactly where the
/// two-row buffer would have added it, so this row never writes a value the row above
/// still writes. ready_above(n) returns once the row above has mapped its first n pixels
/// (pixel x needs n = x + 2: the above-right neighbour is the last to feed it);
/// done(n) says this row has mapped its first n.
template <class Nearest, class ReadyAbove, class Done>
void map_row(const float* here, float* below, std::uint32_t width, std::span<const Rgba> palette, Nearest& nearest,
             std::uint8_t* out, ReadyAbove&& ready_above, Done&& done) {
    std::size_t ready = 0;
    float carry[4] = {0, 0, 0, 0};
    for (std::size_t x = 0; x < width; ++x) {
        const std::size_t need = std::min<std::size_t>(x + 2, width);
        if (need > ready) ready = ready_above(need);
        const float* sums = here + x * 4;
        Rgba value{};
        for (int c = 0; c < 4; ++c) {
            float v = sums[c];
            if (x > 0) v += carry[c];
            value[c] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
        }
        const std::uint8_t index = nearest(value);
        out[x] = index;
        const Rgba& chosen = palette[index];
        int err[4];
        for (int c = 0; c < 4; ++c) err[c] = int(value[c]) - int(chosen[c]);
        const bool right = x + 1 < width;
        if (right)
            for (int c = 0; c < 4; ++c) carry[c] = static_cast<float>(err[c]) * (7.0f / 16);
        if (below) {
            if (x > 0)
                for (int c = 0; c < 4; ++c) below[(x - 1) * 4 + c] += static_cast<float>(err[c]) * (3.0f / 16);
            for (int c = 0; c < 4; ++c) below[x * 4 + c] += static_cast<float>(err[c]) * (5.0f / 16);
            if (right)
                for (int c = 0; c < 4; ++c) below[(x + 1) * 4 + c] += static_cast<float>(err[c]) * (1.0f / 16);
        }
        if ((x + 1) % kProgressStep == 0 || !right) done(x + 1);
    }
}

}  // namespace dither_detail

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
    std::vector<float> current(std::size_t{width} * 4), below_row(std::size_t{width} * 4);
    if (height > 0) dither_detail::load_row(image, available, width, 0, current.data());
    std::vector<std::uint8_t> indices(pixels);
    for (std::size_t y = 0; y < height; ++y) {
        const bool below = y + 1 < height;
        if (below) dither_detail::load_row(image, available, width, y + 1, below_row.data());
        dither_detail::map_row(
            current.data(), below ? below_row.data() : nullptr, width, palette, nearest, indices.data() + y * width,
            [&](std::size_t) { return std::size_t{width}; }, [](std::size_t) {});
        current.swap(below_row);
    }
    return indices;
}

template <class Nearest>
std::vector<std::uint8_t> diffuse_errors(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                         std::uint32_t height, std::span<const Rgba> palette, Nearest&& nearest) {
    return diffuse_errors(PixelView(rgba), width, height, palette, std::forward<Nearest>(nearest));
}

/// The same mapping on up to `workers` threads of the pool, as a wavefront: rows are
/// handed out in order and row y maps pixel x once row y - 1 has mapped x + 1, so every
/// pixel sees the same sums in the same order and the indices are those of
/// diffuse_errors. make_nearest() gives each worker its own colour search (state such as
/// a cache stays private to a thread). A worker only waits for rows taken before its own,
/// by workers already running, so fewer threads than workers is slower, never stuck.
template <class MakeNearest>
std::vector<std::uint8_t> diffuse_errors_parallel(const PixelView& image, std::uint32_t width, std::uint32_t height,
                                                  std::span<const Rgba> palette, MakeNearest&& make_nearest,
                                                  std::size_t workers) {
    workers = std::clamp<std::size_t>(workers, 1, std::max<std::uint32_t>(height, 1));
    if (workers == 1 || width == 0) {
        auto nearest = make_nearest();
        return diffuse_errors(image, width, height, palette, nearest);
    }
    const std::size_t pixels = std::size_t{width} * height;
    const std::size_t available = std::min(image.size(), pixels);
    // A ring of error rows: row y's sums are in rows[y % ring]. Before a row loads the
    // next row's pixels into its slot, the slot's last owner, row y + 1 - ring, must be done.
    const std::size_t ring = workers + 2;
    const std::size_t row_floats = std::size_t{width} * 4;
    std::vector<float> rows(ring * row_floats);
    // Each slot's progress as (row << 32) | pixels mapped: it only grows, whichever row
    // holds the slot. One cache line a slot, since neighbours are written by other threads.
    struct alignas(64) Progress {
        std::atomic<std::uint64_t> value{0};
        std::atomic<std::uint32_t> sleepers{0};
    };
    const std::unique_ptr<Progress[]> progress(new Progress[ring]);
    auto mark = [](std::size_t y, std::size_t n) { return (std::uint64_t{y} << 32) | n; };
    auto wait_for = [&](std::size_t y, std::size_t n) {
        Progress& slot = progress[y % ring];
        const std::uint64_t target = mark(y, n);
        std::uint64_t seen = slot.value.load(std::memory_order_acquire);
        // The row above is mostly a few pixels short: a short busy wait, then sleep, so that
        // a thread the system has put aside does not cost its neighbours their cores.
        for (unsigned spins = 0; seen < target && spins < dither_detail::kSpins; ++spins) {
            dither_detail::pause();
            seen = slot.value.load(std::memory_order_acquire);
        }
        if (seen < target) {
            slot.sleepers.fetch_add(1);
            while ((seen = slot.value.load()) < target) slot.value.wait(seen);
            slot.sleepers.fetch_sub(1);
        }
        // A slot already taken over by a later row means row y is done.
        return (seen >> 32) == y ? static_cast<std::size_t>(seen & 0xffffffffu) : std::size_t{width};
    };
    auto publish = [&](std::size_t y, std::size_t n) {
        Progress& slot = progress[y % ring];
        slot.value.store(mark(y, n));
        if (slot.sleepers.load() != 0) slot.value.notify_all();
    };
    dither_detail::load_row(image, available, width, 0, rows.data());
    std::vector<std::uint8_t> indices(pixels);
    std::atomic<std::size_t> next_row{0};
    // One task a worker, so that an idle thread can take each.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, workers, 1), [&](const tbb::blocked_range<std::size_t>&) {
        auto nearest = make_nearest();
        for (std::size_t y; (y = next_row.fetch_add(1, std::memory_order_relaxed)) < height;) {
            const bool below = y + 1 < height;
            float* below_sums = nullptr;
            if (below) {
                if (y + 1 >= ring) wait_for(y + 1 - ring, width);
                below_sums = rows.data() + (y + 1) % ring * row_floats;
                dither_detail::load_row(image, available, width, y + 1, below_sums);
            }
            dither_detail::map_row(
                rows.data() + y % ring * row_floats, below_sums, width, palette, nearest,
                indices.data() + y * width,
                [&](std::size_t n) { return y == 0 ? std::size_t{width} : wait_for(y - 1, n); },
                [&](std::size_t n) { publish(y, n); });
        }
    }, tbb::simple_partitioner());
    return indices;
}

}  // namespace engine::png
