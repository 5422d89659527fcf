#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <system_error>

#include "codec/encoders.hpp"
#include "codec/jpeg_guard.hpp"
#include "codec/limits.hpp"
#include "error_texts.hpp"

namespace engine {

namespace {

constexpr int kLibraryVersion = 62;
constexpr std::size_t kRowsPerCall = 16;

struct Compress {
    jpeg_compress_struct cinfo{};
    jpeg::ErrorManager errors;
    bool created = false;
    unsigned char* buffer = nullptr;  // grown by the library's memory destination
    unsigned long size = 0;
    ~Compress() {
        if (created) jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
};

// `consumed` is given the image once the library has taken every row, so that a caller
// that is done with it can let it go before the library's last passes.
Result<Bytes> encode(const DecodedImage& image, std::uint8_t quality, CompressionPreset preset,
                     const std::function<void()>& consumed) {
    if (auto ok = check_consistent(image); !ok) return fail(texts::fill(texts::kJpegEncodeFailed, ok.error().message));
    // 8-bit RGB goes in as it is; other layouts a strip of rows at a time.
    const bool direct = image.layout == PixelLayout::Rgb8;
    std::vector<std::uint8_t> strip(direct ? 0 : static_cast<std::size_t>(image.width) * 3 * kRowsPerCall);
    const int jpeg_quality = static_cast<int>(adjust_quality(quality, preset));  // truncated toward zero

    Compress c;
    jpeg::install(c.errors, reinterpret_cast<j_common_ptr>(&c.cinfo));
    jpeg_compress_struct* cinfo = &c.cinfo;
    bool rows_refused = false;
    const std::size_t stride = static_cast<std::size_t>(image.width) * 3;

    const bool ok = jpeg::guarded(c.errors, [&] {
        // The default profile of this library is its maximum-compression one; it stays.
        jpeg_CreateCompress(cinfo, kLibraryVersion, sizeof(jpeg_compress_struct));
        c.created = true;
        cinfo->in_color_space = JCS_RGB;
        cinfo->input_components = 3;
        jpeg_set_defaults(cinfo);
        cinfo->image_width = image.width;
        cinfo->image_height = image.height;
        jpeg_set_quality(cinfo, jpeg_quality, FALSE);
        if (preset == CompressionPreset::Web || preset == CompressionPreset::Max) jpeg_simple_progression(cinfo);
        cinfo->optimize_coding = TRUE;
        jpeg_mem_dest(cinfo, &c.buffer, &c.size);
        jpeg_start_compress(cinfo, TRUE);
        JSAMPROW rows[kRowsPerCall];
        while (cinfo->next_scanline < cinfo->image_height) {
            const std::size_t first = cinfo->next_scanline;
            const std::size_t count = std::min<std::size_t>(kRowsPerCall, cinfo->image_height - first);
            const std::uint8_t* pixels = strip.data();
            if (direct) {
                pixels = image.pixels.data() + first * stride;
            } else {
                to_rgb8_rows(image, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(count), strip.data());
            }
            for (std::size_t k = 0; k < count; ++k) rows[k] = const_cast<JSAMPROW>(pixels + k * stride);
            if (jpeg_write_scanlines(cinfo, rows, static_cast<JDIMENSION>(count)) == 0) {
                rows_refused = true;
                return;
            }
        }
        if (consumed) consumed();
        jpeg_finish_compress(cinfo);
    });
    if (!ok) return fail(texts::fill(texts::kJpegEncodeFailed, c.errors.message));
    if (rows_refused) return fail(std::string(texts::kJpegNoRowsAccepted));
    return Bytes(c.buffer, c.buffer + c.size);
}

}  // namespace

Result<Bytes> encode_jpeg(const DecodedImage& image, std::uint8_t quality, CompressionPreset preset) {
    try {
        return encode(image, quality, preset, {});
    } catch (const std::bad_alloc&) {
        return fail(texts::fill(texts::kJpegEncodeFailed, std::error_code(ENOMEM, std::generic_category()).message()));
    }
}

Result<Bytes> encode_jpeg(DecodedImage&& image, std::uint8_t quality, CompressionPreset preset) {
    try {
        return encode(image, quality, preset, [&] { std::vector<std::uint8_t>().swap(image.pixels); });
    } catch (const std::bad_alloc&) {
        return fail(texts::fill(texts::kJpegEncodeFailed, std::error_code(ENOMEM, std::generic_category()).message()));
    }
}

}  // namespace engine
