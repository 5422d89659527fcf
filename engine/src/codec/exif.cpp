/*
 * Reads the orientation tag from an EXIF payload, with or without the Exif prefix, by walking the
 * first TIFF image directory. TiffReader decodes 16- and 32-bit values in the byte order the
 * header names. Every malformed or absent case yields 1.
 */
#include "codec/exif.hpp"

#include <cstring>

namespace engine {

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;

struct TiffReader {
    std::span<const std::uint8_t> data;
    bool big_endian;

    // The check is written as a subtraction so that offset plus size cannot overflow.
    bool has(std::size_t offset, std::size_t size) const { return offset <= data.size() && size <= data.size() - offset; }
    std::uint16_t u16(std::size_t offset) const {
        const std::uint16_t a = data[offset], b = data[offset + 1];
        return big_endian ? static_cast<std::uint16_t>(a << 8 | b) : static_cast<std::uint16_t>(b << 8 | a);
    }
    std::uint32_t u32(std::size_t offset) const {
        const std::uint32_t hi = u16(big_endian ? offset : offset + 2), lo = u16(big_endian ? offset + 2 : offset);
        return hi << 16 | lo;
    }
};

}  // namespace

int exif_orientation(std::span<const std::uint8_t> payload) {
    static constexpr std::uint8_t kExifPrefix[] = {'E', 'x', 'i', 'f', 0, 0};
    if (payload.size() >= sizeof kExifPrefix && std::memcmp(payload.data(), kExifPrefix, sizeof kExifPrefix) == 0)
        payload = payload.subspan(sizeof kExifPrefix);
    if (payload.size() < 8) return 1;

    TiffReader tiff{payload, false};
    if (payload[0] == 'M' && payload[1] == 'M')
        tiff.big_endian = true;
    else if (payload[0] != 'I' || payload[1] != 'I')
        return 1;
    if (tiff.u16(2) != 42) return 1;

    const std::size_t ifd = tiff.u32(4);
    if (!tiff.has(ifd, 2)) return 1;
    const std::size_t entries = tiff.u16(ifd);
    for (std::size_t i = 0; i < entries; ++i) {
        // Each directory entry is 12 bytes: tag, type, count, then the value, which fits inline
        // for a single SHORT.
        const std::size_t entry = ifd + 2 + i * 12;
        if (!tiff.has(entry, 12)) return 1;
        if (tiff.u16(entry) != kOrientationTag) continue;
        // Only a single SHORT is accepted; any other type or count gives 1.
        if (tiff.u16(entry + 2) != kTypeShort || tiff.u32(entry + 4) != 1) return 1;
        const int value = tiff.u16(entry + 8);
        // Values outside 1..8 fall back to 1.
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

}  // namespace engine
