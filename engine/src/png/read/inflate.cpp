/*
 * Inflates a zlib stream in one libdeflate call into a buffer allocated at exactly the expected
 * size.
 */
#include "png/read/inflate.hpp"

#include <memory>
#include <string>

#include <libdeflate.h>

#include "error_texts.hpp"

namespace engine::png {

Result<std::vector<std::uint8_t>> inflate_exact(std::span<const std::uint8_t> zlib, std::size_t expected) {
    // Refuses before allocating when even the densest deflate data could not fill expected. For
    // example, 1,032,000 expected bytes need at least 1,000 input bytes.
    if (expected / kMaxDeflateRatio > zlib.size()) return fail(std::string(texts::kPngTruncated));
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> decompressor(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    if (!decompressor) return fail(std::string(texts::kPngBadImageData));
    std::vector<std::uint8_t> out(expected);
    std::size_t produced = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress(decompressor.get(), zlib.data(), zlib.size(), out.data(), out.size(), &produced);
    // Output shorter than expected counts as truncation. Any other failure, including a stream too
    // long for the buffer, is bad image data.
    if (result == LIBDEFLATE_SHORT_OUTPUT || (result == LIBDEFLATE_SUCCESS && produced != expected))
        return fail(std::string(texts::kPngTruncated));
    if (result != LIBDEFLATE_SUCCESS) return fail(std::string(texts::kPngBadImageData));
    return out;
}

}  // namespace engine::png
