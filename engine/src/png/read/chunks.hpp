#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "error.hpp"

namespace engine::png {

inline constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

/// One chunk as it lies in the file; data points into the caller's bytes.
struct RawChunk {
    std::array<char, 4> type{};
    std::span<const std::uint8_t> data;

    bool is(const char (&name)[5]) const {
        return type[0] == name[0] && type[1] == name[1] && type[2] == name[2] && type[3] == name[3];
    }
    bool critical() const { return (type[0] & 0x20) == 0; }
};

/// Splits a PNG file into its chunks up to and including IEND, checking the signature,
/// every length and every CRC. Bytes after IEND are ignored.
Result<std::vector<RawChunk>> split_chunks(std::span<const std::uint8_t> file);

std::uint32_t read_be32(const std::uint8_t* p);

}  // namespace engine::png
