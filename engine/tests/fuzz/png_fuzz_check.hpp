#pragma once

// The property the PNG fuzz target checks, shared with the unit suite's replay of the
// kept crashers: bytes → read → optimise → read. A file that reads must optimise, and
// the result must read back to the same pixels (transparent ones up to their colour).

#include <cstdint>
#include <span>
#include <vector>

#include <libdeflate.h>

#include "png/optimize.hpp"
#include "png/read/chunks.hpp"
#include "png/read/read_png.hpp"

namespace engine::png::fuzz {

inline bool same_look(const PngImage& a, const PngImage& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (std::uint32_t y = 0; y < a.height; ++y)
        for (std::uint32_t x = 0; x < a.width; ++x) {
            const auto p = pixel_rgba16(a, x, y), q = pixel_rgba16(b, x, y);
            if (p[3] != q[3] || (p[3] != 0 && p != q)) return false;
        }
    return true;
}

// Mutations nearly always break a CRC; mending them lets the fuzzer reach what lies
// behind the CRC check. The raw bytes are read too, for the check itself.
inline std::vector<std::uint8_t> with_mended_crcs(std::span<const std::uint8_t> file) {
    std::vector<std::uint8_t> out(file.begin(), file.end());
    std::size_t pos = 8;
    while (pos + 12 <= out.size()) {
        const std::size_t length = read_be32(out.data() + pos);
        if (length > out.size() - pos - 12) break;
        const std::uint32_t crc = libdeflate_crc32(0, out.data() + pos + 4, length + 4);
        for (int i = 0; i < 4; ++i) out[pos + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        pos += 12 + length;
    }
    return out;
}

/// Null when the input keeps the property, else what broke.
inline const char* check(std::span<const std::uint8_t> data) {
    (void)read_png(data);
    const std::vector<std::uint8_t> mended = with_mended_crcs(data);
    const std::span<const std::uint8_t> file(mended);
    auto input = read_png(file);
    if (!input) return nullptr;
    auto output = optimize_png(file, optimize_options());
    if (!output) return "a readable file failed to optimise";
    auto again = read_png(*output);
    if (!again) return "the optimiser wrote a file it cannot read";
    if (*output != std::vector<std::uint8_t>(file.begin(), file.end()) && again->interlaced)
        return "the optimiser wrote an interlaced file";
    if (!same_look(*input, *again)) return "the optimiser changed pixels";
    return nullptr;
}

}  // namespace engine::png::fuzz
