#pragma once

#include <cstdint>

#include "codec/image.hpp"

namespace engine {

/// Turns and mirrors the pixels so that an image stored with this Exif orientation (1..8)
/// shows upright; 5..8 swap width and height. Other values leave the image as it is.
/// The output has the same size in bytes, so it needs no new limit check.
DecodedImage apply_orientation(DecodedImage image, int orientation);

/// The Exif orientation equal to an AVIF rotation (`irot`, anticlockwise quarter turns,
/// applied first) followed by an optional mirror (`imir`: 0 swaps top and bottom,
/// 1 swaps left and right; negative for none).
int orientation_from_avif(int anticlockwise_quarter_turns, int mirror_mode);

}  // namespace engine
