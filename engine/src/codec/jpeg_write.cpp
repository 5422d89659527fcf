/*
 * Encodes images to JPEG with libjpeg into a memory buffer that the library grows. Every public
 * entry point ends in encode_rows, which makes all library calls inside jpeg::guarded and pulls
 * RGB rows through an RgbRows callback, up to kRowsPerCall rows at a time. encode serves an
 * in-memory image, either as it is or converted one strip at a time. encode_stream reads strips
 * from a RowStream and also reports whether any alpha value is below 255. Compress owns the
 * library state and the output buffer and frees both on every return path.
 */
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "codec/encode_guard.hpp"
#include "codec/encoders.hpp"
#include "codec/jpeg_guard.hpp"
#include "codec/limits.hpp"
#include "error_texts.hpp"

namespace engine {

namespace {

constexpr int kLibraryVersion = 62;
// Size of each strip of rows handed to the library, and so of every conversion buffer below.
constexpr std::size_t kRowsPerCall = 16;

// The compressor and its output buffer live together, so one destructor tears down both whether
// the guarded body finished, failed or stopped early.
struct Compress {
    jpeg_compress_struct cinfo{};
    jpeg::ErrorManager errors;
    // Set only after jpeg_CreateCompress has run, so the destructor never destroys a compressor
    // that was never created.
    bool created = false;
    unsigned char* buffer = nullptr;  // grown by the library's memory destination
    unsigned long size = 0;
    ~Compress() {
        if (created) jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
};

// Gives the library `count` rows of 8-bit RGB from row `first` on, or null when they
// cannot be had: the provider keeps the reason (no strings change hands in the guarded
// body, whose locals a longjmp may clobber).
using RgbRows = std::function<const std::uint8_t*(std::size_t first, std::size_t count)>;

// `consumed` is called once the library has taken every row, so that a caller that is
// done with them can let them go before the library's last passes.
Result<Bytes> encode_rows(std::uint32_t width, std::uint32_t height, const RgbRows& rgb_rows, std::uint8_t quality,
                          CompressionPreset preset, const std::function<void()>& consumed) {
    // For example, quality 95 with the Max preset gives 80.75f, which becomes 80.
    const int jpeg_quality = static_cast<int>(adjust_quality(quality, preset));  // truncated toward zero

    Compress c;
    jpeg::install(c.errors, reinterpret_cast<j_common_ptr>(&c.cinfo));
    jpeg_compress_struct* cinfo = &c.cinfo;
    // These flags are set inside the guarded body and read after it, which is why they live
    // outside the lambda.
    bool rows_refused = false;
    bool rows_missing = false;
    // Bytes per RGB row; the provider must return rows packed at exactly this spacing.
    const std::size_t stride = static_cast<std::size_t>(width) * 3;

    const bool ok = jpeg::guarded(c.errors, [&] {
        // The default profile of this library is its maximum-compression one; it stays.
        jpeg_CreateCompress(cinfo, kLibraryVersion, sizeof(jpeg_compress_struct));
        c.created = true;
        cinfo->in_color_space = JCS_RGB;
        cinfo->input_components = 3;
        jpeg_set_defaults(cinfo);
        cinfo->image_width = width;
        cinfo->image_height = height;
        jpeg_set_quality(cinfo, jpeg_quality, FALSE);
        // Only the Web and Max presets get progressive scans; Balanced stays baseline.
        if (preset == CompressionPreset::Web || preset == CompressionPreset::Max) jpeg_simple_progression(cinfo);
        cinfo->optimize_coding = TRUE;
        // The library grows c.buffer and updates c.size as it writes, so both are valid only after
        // jpeg_finish_compress.
        jpeg_mem_dest(cinfo, &c.buffer, &c.size);
        jpeg_start_compress(cinfo, TRUE);
        JSAMPROW rows[kRowsPerCall];
        while (cinfo->next_scanline < cinfo->image_height) {
            const std::size_t first = cinfo->next_scanline;
            // The last strip may be short: for a height of 40 the strips are rows 0–15, 16–31 and
            // 32–39, so the last count is 8.
            const std::size_t count = std::min<std::size_t>(kRowsPerCall, cinfo->image_height - first);
            const std::uint8_t* pixels = rgb_rows(first, count);
            if (!pixels) {
                rows_missing = true;
                return;
            }
            // JSAMPROW is a non-const pointer, so each row's address is cast to fit the library's
            // row array.
            for (std::size_t k = 0; k < count; ++k) rows[k] = const_cast<JSAMPROW>(pixels + k * stride);
            if (jpeg_write_scanlines(cinfo, rows, static_cast<JDIMENSION>(count)) == 0) {
                rows_refused = true;
                return;
            }
        }
        // This runs only after every row was accepted; an early return above skips both the
        // callback and finishing.
        if (consumed) consumed();
        jpeg_finish_compress(cinfo);
    });
    // A false result means the library raised an error through the error manager, which holds its
    // message.
    if (!ok) return fail(texts::fill(texts::kJpegEncodeFailed, c.errors.message));
    if (rows_missing) return fail(std::string(texts::kJpegNoRowsAccepted));  // the provider has the reason
    if (rows_refused) return fail(std::string(texts::kJpegNoRowsAccepted));
    // The encoded bytes are copied out here; Compress then frees the library's buffer when it goes
    // out of scope.
    return Bytes(c.buffer, c.buffer + c.size);
}

Result<Bytes> encode(const DecodedImage& image, std::uint8_t quality, CompressionPreset preset,
                     const std::function<void()>& consumed) {
    // This check comes first because the direct path below does pointer arithmetic that relies on
    // the buffer holding exactly width × height packed pixels.
    if (auto ok = check_consistent(image); !ok) return fail(texts::fill(texts::kJpegEncodeFailed, ok.error().message));
    // 8-bit RGB goes in as it is; other layouts a strip of rows at a time.
    const bool direct = image.layout == PixelLayout::Rgb8;
    std::vector<std::uint8_t> strip(direct ? 0 : static_cast<std::size_t>(image.width) * 3 * kRowsPerCall);
    const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
    // Each call overwrites the same strip buffer, so a returned pointer is good only until the
    // next call.
    const RgbRows rows = [&](std::size_t first, std::size_t count) -> const std::uint8_t* {
        if (direct) return image.pixels.data() + first * stride;
        to_rgb8_rows(image, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(count), strip.data());
        return strip.data();
    };
    return encode_rows(image.width, image.height, rows, quality, preset, consumed);
}

// Looks at the last channel of each of `count` pixels; with 4 channels it reads bytes 3, 7, 11 and
// so on. It assumes channels is at least 1 and that alpha is the last channel.
bool any_transparent(const std::uint8_t* pixels, std::size_t count, std::size_t channels) {
    for (std::size_t i = channels - 1; i < count * channels; i += channels)
        if (pixels[i] != 255) return true;
    return false;
}

// Sets `transparent` to whether any alpha sample read was below 255. A read error from the stream
// takes precedence over the encoder's own failure.
Result<Bytes> encode_stream(RowStream& stream, std::uint8_t quality, CompressionPreset preset, bool& transparent) {
    transparent = false;
    if (stream.width == 0 || stream.height == 0) return fail(texts::fill(texts::kJpegEncodeFailed, texts::kImageEmpty));
    // Only 8-bit samples can be streamed, and the stream must provide a read function.
    if (bytes_per_sample(stream.layout) != 1 || !stream.read)
        return fail(texts::fill(texts::kJpegEncodeFailed, texts::fill(texts::kImageBufferMismatch,
                                                                        std::to_string(stream.width),
                                                                        std::to_string(stream.height))));
    const std::size_t channels = channel_count(stream.layout);
    const bool direct = stream.layout == PixelLayout::Rgb8;
    const bool alpha = has_alpha_channel(stream.layout);
    // One strip in the stream's layout, and its RGB copy where that differs.
    DecodedImage strip{stream.width, static_cast<std::uint32_t>(kRowsPerCall), stream.layout, {}};
    strip.pixels.resize(static_cast<std::size_t>(stream.width) * channels * kRowsPerCall);
    std::vector<std::uint8_t> rgb(direct ? 0 : static_cast<std::size_t>(stream.width) * 3 * kRowsPerCall);
    std::optional<Error> read_failed;
    // The row index is ignored because the library asks for rows in order, so each stream read
    // yields the next rows.
    const RgbRows rows = [&](std::size_t, std::size_t count) -> const std::uint8_t* {
        if (auto read = stream.read(static_cast<std::uint32_t>(count), strip.pixels.data()); !read) {
            // The error is kept outside the guarded body and returned at the end, in place of
            // encode_rows' generic failure.
            read_failed = std::move(read.error());
            return nullptr;
        }
        // The scan stops once one transparent pixel is found.
        if (alpha && !transparent)
            transparent = any_transparent(strip.pixels.data(), count * stream.width, channels);
        if (direct) return strip.pixels.data();
        // On the last, short strip this keeps to_rgb8_rows from converting rows that were never
        // read.
        strip.height = static_cast<std::uint32_t>(count);
        to_rgb8_rows(strip, 0, strip.height, rgb.data());
        return rgb.data();
    };
    // No consumed callback is passed, because the strips are reused and have nothing to release.
    auto bytes = encode_rows(stream.width, stream.height, rows, quality, preset, {});
    if (read_failed) return std::unexpected(std::move(*read_failed));
    return bytes;
}

}  // namespace

Result<Bytes> encode_jpeg(const DecodedImage& image, std::uint8_t quality, CompressionPreset preset) {
    return encode_or_fail(texts::kJpegEncodeFailed, [&] { return encode(image, quality, preset, {}); });
}

// The image is taken by rvalue, so its pixels are released as soon as the library has taken every
// row.
Result<Bytes> encode_jpeg(DecodedImage&& image, std::uint8_t quality, CompressionPreset preset) {
    return encode_or_fail(texts::kJpegEncodeFailed,
                          [&] { return encode(image, quality, preset, [&] { release_pixels(image); }); });
}

Result<Bytes> encode_jpeg(RowStream& stream, std::uint8_t quality, CompressionPreset preset, bool& transparent) {
    return encode_or_fail(texts::kJpegEncodeFailed, [&] { return encode_stream(stream, quality, preset, transparent); });
}

}  // namespace engine
