#include "png/deflate.hpp"

#include <memory>
#include <string>

#include <libdeflate.h>

#include "error_texts.hpp"

namespace engine::png {

namespace {

/// Compresses into a buffer of the bound's size whose bytes start undefined: libdeflate
/// writes what it uses, and pages it never reaches are never touched. Returns the size.
Result<std::size_t> compress_into(std::span<const std::uint8_t> data, int level, std::unique_ptr<std::uint8_t[]>& out) {
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(level), &libdeflate_free_compressor);
    if (!compressor) return fail(std::string(texts::kPngCompressFailed));
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), data.size());
    out = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
    const std::size_t size = libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), out.get(), bound);
    if (size == 0) return fail(std::string(texts::kPngCompressFailed));
    return size;
}

}  // namespace

Result<std::vector<std::uint8_t>> zlib_compress(std::span<const std::uint8_t> data, int level) {
    std::unique_ptr<std::uint8_t[]> out;
    auto size = compress_into(data, level, out);
    if (!size) return std::unexpected(size.error());
    return std::vector<std::uint8_t>(out.get(), out.get() + *size);
}

Result<std::size_t> zlib_compressed_size(std::span<const std::uint8_t> data, int level) {
    std::unique_ptr<std::uint8_t[]> out;
    return compress_into(data, level, out);
}

}  // namespace engine::png
