#include "png/deflate.hpp"

#include <memory>
#include <string>

#include <libdeflate.h>

#include "error_texts.hpp"

namespace engine::png {

Result<std::vector<std::uint8_t>> zlib_compress(std::span<const std::uint8_t> data, int level) {
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(level), &libdeflate_free_compressor);
    if (!compressor) return fail(std::string(texts::kPngCompressFailed));
    std::vector<std::uint8_t> out(libdeflate_zlib_compress_bound(compressor.get(), data.size()));
    const std::size_t size = libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), out.data(), out.size());
    if (size == 0) return fail(std::string(texts::kPngCompressFailed));
    out.resize(size);
    return out;
}

Result<std::size_t> zlib_compressed_size(std::span<const std::uint8_t> data, int level) {
    auto out = zlib_compress(data, level);
    if (!out) return std::unexpected(out.error());
    return out->size();
}

}  // namespace engine::png
