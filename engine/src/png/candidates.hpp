#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::png {

/// The palette candidate only when it is strictly smaller; the lossless one otherwise.
inline std::vector<std::uint8_t> pick_candidate(std::vector<std::uint8_t> lossless, std::vector<std::uint8_t> palette) {
    return palette.size() < lossless.size() ? std::move(palette) : std::move(lossless);
}

/// The final compressions can shrink a stream below its quick size: on the bench corpus
/// to 0.77 of the best quick size at most (0.93 on photos). A palette file below 0.6 of
/// it wins with room to spare.
inline constexpr std::size_t kHopelessNumerator = 3, kHopelessDenominator = 5;

/// True when the lossless candidate is not worth its final compressions: the palette file
/// is smaller than the lossless file can be (never more than its first encoding) and well
/// below the lossless search's best quick size.
inline bool lossless_is_hopeless(std::size_t palette, std::size_t first_encoding, std::size_t best_quick) {
    return palette < first_encoding && palette < best_quick / kHopelessDenominator * kHopelessNumerator;
}

}  // namespace engine::png
