/*
 * Splits a PNG byte buffer into chunks after checking the fixed signature, and checks each chunk's
 * length, type letters and CRC as it goes. It stops at the first IEND. Each RawChunk's data is a
 * subspan of the caller's buffer, so that buffer must outlive the returned vector.
 */
#include "png/read/chunks.hpp"

#include <algorithm>
#include <string>

#include <libdeflate.h>

#include "error_texts.hpp"

namespace engine::png {

// Reads big-endian: the bytes 00 00 01 02 give 258.
std::uint32_t read_be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

namespace {

bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

Result<std::vector<RawChunk>> split_chunks(std::span<const std::uint8_t> file) {
    if (file.size() < kSignature.size() || !std::equal(kSignature.begin(), kSignature.end(), file.begin()))
        return fail(std::string(texts::kPngSignature));
    std::vector<RawChunk> chunks;
    std::size_t pos = kSignature.size();
    while (true) {
        // Every chunk has 12 fixed bytes: 4 of length, 4 of type and a 4-byte CRC after the data.
        // pos never passes file.size(), so this subtraction cannot wrap.
        if (file.size() - pos < 12) return fail(std::string(texts::kPngTruncated));
        const std::uint32_t length = read_be32(file.data() + pos);
        RawChunk chunk;
        std::copy_n(file.data() + pos + 4, 4, reinterpret_cast<std::uint8_t*>(chunk.type.data()));
        const std::string name(chunk.type.data(), 4);
        if (!std::all_of(chunk.type.begin(), chunk.type.end(), letter))
            return fail(std::string(texts::kPngChunkName));
        if (length > 0x7fffffffu) return fail(texts::fill(texts::kPngChunkLength, name));
        // The length is at most 2^31 - 1, so this sum cannot wrap a 64-bit size.
        if (file.size() - pos - 12 < length) return fail(std::string(texts::kPngTruncated));
        const std::uint8_t* typeAndData = file.data() + pos + 4;
        const std::uint32_t stored = read_be32(typeAndData + 4 + length);
        // The CRC covers the type and the data but not the length field, hence the start at pos +
        // 4.
        const std::uint32_t actual = libdeflate_crc32(0, typeAndData, 4 + std::size_t{length});
        if (stored != actual) return fail(texts::fill(texts::kPngBadCrc, name));
        chunk.data = file.subspan(pos + 8, length);
        chunks.push_back(chunk);
        // For a 13-byte IHDR right after the signature, pos moves from 8 to 33.
        pos += 12 + std::size_t{length};
        if (chunk.is("IEND")) return chunks;
    }
}

}  // namespace engine::png
