/*
 * Decodes WebP with libwebp through its demuxer, as a whole file or as a partial one. A still
 * image is decoded into a buffer sized by allocate_image, as RGB or RGBA depending on its alpha
 * flag. An animation yields only its first frame, placed on a zeroed RGBA canvas the size of the
 * animation. Orientation comes from the file's EXIF chunk for a whole file, or from the caller for
 * a partial one, and is applied last.
 */
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>

#include "codec/decoders.hpp"
#include "codec/exif.hpp"
#include "codec/limits.hpp"
#include "codec/orientation.hpp"
#include "error_texts.hpp"

namespace engine {

namespace {

// Turns libwebp status codes into short text for error messages; unlisted codes become "unknown
// error".
const char* status_text(VP8StatusCode status) {
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
    case VP8_STATUS_SUSPENDED: return "suspended";
    case VP8_STATUS_USER_ABORT: return "aborted";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "not enough data";
    default: return "unknown error";
    }
}

std::unexpected<Error> webp_failure(const char* text) {
    return fail(texts::fill(texts::kDecodeFailed, texts::fill(texts::kWebpDecodeFailed, text)));
}

struct DemuxFree {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};

// The format flags are checked first, so the chunk is looked up only when the file declares EXIF.
// The iterator is released only when the lookup succeeded.
int orientation_of(const WebPDemuxer* demux) {
    if (!(WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG)) return 1;
    WebPChunkIterator chunk;
    int orientation = 1;
    if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
        orientation = exif_orientation({chunk.chunk.bytes, chunk.chunk.size});
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    return orientation;
}

// Releases the frame iterator on every return after WebPDemuxGetFrame succeeds; it is built only
// after that call, so a failed lookup is never released.
struct FrameRelease {
    WebPIterator* iterator;
    ~FrameRelease() { WebPDemuxReleaseIterator(iterator); }
};

// An animation is shown as its first frame on the canvas, as a viewer shows it: the canvas
// starts transparent and the first frame replaces its rectangle whatever its blend mode.
// That frame is decoded straight into the canvas, which is the one full-size buffer.
Result<DecodedImage> first_frame(const WebPDemuxer* demux, std::uint32_t width, std::uint32_t height) {
    WebPIterator frame;
    if (!WebPDemuxGetFrame(demux, 1, &frame)) return webp_failure(status_text(VP8_STATUS_NOT_ENOUGH_DATA));
    const FrameRelease release{&frame};
    // A partial file whose first frame has not fully arrived fails here.
    if (!frame.complete) return webp_failure(status_text(VP8_STATUS_NOT_ENOUGH_DATA));
    // The sums are done in 64 bits so they cannot overflow. For a canvas 100 pixels wide, a frame
    // 20 pixels wide at x_offset 90 reaches 110 and is refused.
    if (frame.width <= 0 || frame.height <= 0 || frame.x_offset < 0 || frame.y_offset < 0 ||
        static_cast<std::uint64_t>(frame.x_offset) + static_cast<std::uint64_t>(frame.width) > width ||
        static_cast<std::uint64_t>(frame.y_offset) + static_cast<std::uint64_t>(frame.height) > height)
        return webp_failure(status_text(VP8_STATUS_BITSTREAM_ERROR));
    // The zero-filled buffer is the transparent canvas: every pixel outside the frame keeps alpha
    // 0.
    auto image = allocate_image(width, height, PixelLayout::Rgba8);
    if (!image) return std::unexpected(image.error());
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return webp_failure(status_text(VP8_STATUS_INVALID_PARAM));
    const std::size_t stride = image->row_bytes();
    // Byte offset of the frame's top-left pixel. At stride 400 and offset (10, 5) this is 5 × 400
    // + 10 × 4 = 2040.
    const std::size_t first = static_cast<std::size_t>(frame.y_offset) * stride + static_cast<std::size_t>(frame.x_offset) * 4;
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image->pixels.data() + first;
    config.output.u.RGBA.stride = static_cast<int>(stride);
    // The size runs only to the end of the frame's last row, not a full stride, so it stays inside
    // the canvas. A 20×10 frame at stride 400 gives 400 × 9 + 80 = 3680.
    config.output.u.RGBA.size = stride * static_cast<std::size_t>(frame.height - 1) + static_cast<std::size_t>(frame.width) * 4;
    const VP8StatusCode decoded = WebPDecode(frame.fragment.bytes, frame.fragment.size, &config);
    // This runs before the status check, so it is reached on both success and failure.
    WebPFreeDecBuffer(&config.output);
    if (decoded != VP8_STATUS_OK) return webp_failure(status_text(decoded));
    // A bitstream whose size differs from the frame's declared size is refused.
    if (config.input.width != frame.width || config.input.height != frame.height)
        return webp_failure(status_text(VP8_STATUS_BITSTREAM_ERROR));
    return image;
}

// `orientation` is used for a partial file (0 for a whole one, whose own EXIF chunk counts).
Result<DecodedImage> decode(std::span<const std::uint8_t> data, bool whole, int orientation) {
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(data.data(), data.size(), &features);
    if (status != VP8_STATUS_OK) return webp_failure(status_text(status));

    const WebPData bytes{data.data(), data.size()};
    // A file cut short on purpose is read as far as it goes: its first frame is complete.
    std::unique_ptr<WebPDemuxer, DemuxFree> demux(whole ? WebPDemux(&bytes) : WebPDemuxPartial(&bytes, nullptr));
    if (!demux) return webp_failure(status_text(VP8_STATUS_BITSTREAM_ERROR));
    // The canvas size rules; for a still image it equals the bitstream's size.
    const auto width = static_cast<std::uint32_t>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
    const auto height = static_cast<std::uint32_t>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
    // For a whole file, its own EXIF chunk replaces the orientation the caller passed.
    if (whole) orientation = orientation_of(demux.get());

    if (features.has_animation) {
        auto image = first_frame(demux.get(), width, height);
        if (!image) return image;
        return apply_orientation(std::move(*image), orientation);
    }

    // The layout and the output colorspace are chosen from the same flag, so the row stride
    // matches the buffer.
    const PixelLayout layout = features.has_alpha ? PixelLayout::Rgba8 : PixelLayout::Rgb8;
    auto image = allocate_image(static_cast<std::uint32_t>(features.width), static_cast<std::uint32_t>(features.height), layout);
    if (!image) return std::unexpected(image.error());
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return webp_failure(status_text(VP8_STATUS_INVALID_PARAM));
    config.output.colorspace = features.has_alpha ? MODE_RGBA : MODE_RGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image->pixels.data();
    config.output.u.RGBA.stride = static_cast<int>(image->row_bytes());
    config.output.u.RGBA.size = image->pixels.size();
    const VP8StatusCode decoded = WebPDecode(data.data(), data.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (decoded != VP8_STATUS_OK) return webp_failure(status_text(decoded));
    return apply_orientation(std::move(*image), orientation);
}

}  // namespace

Result<DecodedImage> decode_webp(std::span<const std::uint8_t> data) { return decode(data, true, 0); }
Result<DecodedImage> decode_webp_start(std::span<const std::uint8_t> data, int orientation) {
    return decode(data, false, orientation);
}

}  // namespace engine
