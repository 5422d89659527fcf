/*
 * Maps the user's 0–100 quality onto encoder settings for each preset. Web and Max scale quality
 * down but set a floor, Balanced passes it through, and AVIF quality is then turned into a 0–63
 * quantizer.
 */
#include <algorithm>
#include <cmath>

#include "codec/encoders.hpp"

namespace engine {

// Single-precision throughout: 90 × 0.9f is exactly 81.0f and 95 × 0.85f is 80.75f, which
// double arithmetic would not give.
float adjust_quality(std::uint8_t quality, CompressionPreset preset) {
    const float q = static_cast<float>(quality);
    switch (preset) {
    // The floor raises low values: quality 50 with Web gives 45, which becomes 75.
    case CompressionPreset::Web: return std::max(q * 0.9f, 75.0f);
    case CompressionPreset::Max: return std::max(q * 0.85f, 70.0f);
    case CompressionPreset::Balanced: break;
    }
    return q;
}

AvifSettings avif_settings(std::uint8_t quality, CompressionPreset preset) {
    const float q = static_cast<float>(quality);
    switch (preset) {
    // The second value is fixed per preset: 6 for Web, 2 for Max and 4 for Balanced.
    case CompressionPreset::Web: return {std::max(q * 0.9f, 60.0f), 6};
    case CompressionPreset::Max: return {std::max(q * 0.85f, 55.0f), 2};
    case CompressionPreset::Balanced: break;
    }
    return {q, 4};
}

int avif_quantizer(float quality) {
    const float q = std::clamp(quality, 1.0f, 100.0f);
    // Higher quality gives a lower quantizer: 100 gives 0, 50 gives 31.5 rounded to 32, and 1
    // gives 62.37 rounded to 62.
    return std::clamp(static_cast<int>(std::lround((100.0f - q) * 63.0f / 100.0f)), 0, 63);
}

}  // namespace engine
