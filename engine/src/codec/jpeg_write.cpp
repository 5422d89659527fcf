#include <cstdlib>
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

Result<Bytes> encode(const DecodedImage& image, std::uint8_t quality, CompressionPreset preset) {
    if (auto ok = check_consistent(image); !ok) return fail(texts::fill(texts::kJpegEncodeFailed, ok.error().message));
    const std::vector<std::uint8_t> rgb = to_rgb8(image);
    const int jpeg_quality = static_cast<int>(adjust_quality(quality, preset));  // truncated toward zero

    Compress c;
    jpeg::install(c.errors, reinterpret_cast<j_common_ptr>(&c.cinfo));
    jpeg_compress_struct* cinfo = &c.cinfo;
    bool rows_refused = false;
    const std::uint8_t* pixels = rgb.data();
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
            std::size_t count = 0;
            while (count < kRowsPerCall && first + count < cinfo->image_height) {
                rows[count] = const_cast<JSAMPROW>(pixels + (first + count) * stride);
                ++count;
            }
            if (jpeg_write_scanlines(cinfo, rows, static_cast<JDIMENSION>(count)) == 0) {
                rows_refused = true;
                return;
            }
        }
        jpeg_finish_compress(cinfo);
    });
    if (!ok) return fail(texts::fill(texts::kJpegEncodeFailed, c.errors.message));
    if (rows_refused) return fail(std::string(texts::kJpegNoRowsAccepted));
    return Bytes(c.buffer, c.buffer + c.size);
}

}  // namespace

Result<Bytes> encode_jpeg(const DecodedImage& image, std::uint8_t quality, CompressionPreset preset) {
    try {
        return encode(image, quality, preset);
    } catch (const std::bad_alloc&) {
        return fail(texts::fill(texts::kJpegEncodeFailed, std::error_code(ENOMEM, std::generic_category()).message()));
    }
}

}  // namespace engine
