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
struct AnimFree {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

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

// An animation is shown as its first frame, composed on the canvas as a viewer would.
Result<DecodedImage> first_frame(const WebPData& data, std::uint32_t width, std::uint32_t height) {
    if (auto ok = check_decode_limit(width, height, 4); !ok) return std::unexpected(ok.error());
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return webp_failure(status_text(VP8_STATUS_INVALID_PARAM));
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    std::unique_ptr<WebPAnimDecoder, AnimFree> decoder(WebPAnimDecoderNew(&data, &options));
    if (!decoder) return webp_failure(status_text(VP8_STATUS_BITSTREAM_ERROR));
    std::uint8_t* frame = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp) || !frame)
        return webp_failure(status_text(VP8_STATUS_BITSTREAM_ERROR));
    auto image = allocate_image(width, height, PixelLayout::Rgba8);
    if (!image) return std::unexpected(image.error());
    std::memcpy(image->pixels.data(), frame, image->pixels.size());
    return image;
}

}  // namespace

Result<DecodedImage> decode_webp(std::span<const std::uint8_t> data) {
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(data.data(), data.size(), &features);
    if (status != VP8_STATUS_OK) return webp_failure(status_text(status));

    const WebPData whole{data.data(), data.size()};
    std::unique_ptr<WebPDemuxer, DemuxFree> demux(WebPDemux(&whole));
    if (!demux) return webp_failure(status_text(VP8_STATUS_BITSTREAM_ERROR));
    // The canvas size rules; for a still image it equals the bitstream's size.
    const auto width = static_cast<std::uint32_t>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
    const auto height = static_cast<std::uint32_t>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
    const int orientation = orientation_of(demux.get());

    if (features.has_animation) {
        auto image = first_frame(whole, width, height);
        if (!image) return image;
        return apply_orientation(std::move(*image), orientation);
    }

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

}  // namespace engine
