#pragma once

#include <cstdint>
#include <vector>

namespace engine::png {

/// The palette candidate only when it is strictly smaller; the lossless one otherwise.
inline std::vector<std::uint8_t> pick_candidate(std::vector<std::uint8_t> lossless, std::vector<std::uint8_t> palette) {
    return palette.size() < lossless.size() ? std::move(palette) : std::move(lossless);
}

}  // namespace engine::png
