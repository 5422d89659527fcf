#pragma once

#include <cstdint>
#include <span>

namespace engine {

/// The orientation (1..8) stored in IFD0 of a TIFF-structured Exif payload; 1 when the
/// payload is missing, damaged or holds no valid orientation. A leading "Exif\0\0" is
/// skipped. Reads only IFD0, never follows offsets outside the payload.
int exif_orientation(std::span<const std::uint8_t> payload);

}  // namespace engine
