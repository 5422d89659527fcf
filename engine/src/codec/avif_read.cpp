#include <avif/avif.h>

#include <cstring>
#include <memory>
#include <string>

#include "codec/decoders.hpp"
#include "codec/limits.hpp"
#include "codec/orientation.hpp"
#include "error_texts.hpp"

namespace engine {

namespace {

struct DecoderFree {
    void operator()(avifDecoder* decoder) const { avifDecoderDestroy(decoder); }
};

std::unexpected<Error> avif_failure(avifResult result, const avifDecoder* decoder) {
    std::string text = avifResultToString(result);
    if (decoder && decoder->diag.error[0]) text += std::string(": ") + decoder->diag.error;
    return fail(texts::fill(texts::kDecodeFailed, texts::fill(texts::kAvifDecodeFailed, text)));
}

}  // namespace

Result<DecodedImage> decode_avif(std::span<const std::uint8_t> data) {
    std::unique_ptr<avifDecoder, DecoderFree> decoder(avifDecoderCreate());
    if (!decoder) return avif_failure(AVIF_RESULT_OUT_OF_MEMORY, nullptr);
    decoder->maxThreads = 2;
    decoder->imageDimensionLimit = 0;  // only the pixel-byte limit applies
    decoder->ignoreXMP = AVIF_TRUE;
    decoder->ignoreExif = AVIF_TRUE;
    // Files from older writers often lack boxes that strict parsing demands (pixi, for one);
    // their pixels are fine.
    decoder->strictFlags = AVIF_STRICT_DISABLED;
    if (avifResult r = avifDecoderSetIOMemory(decoder.get(), data.data(), data.size()); r != AVIF_RESULT_OK)
        return avif_failure(r, decoder.get());
    if (avifResult r = avifDecoderParse(decoder.get()); r != AVIF_RESULT_OK) return avif_failure(r, decoder.get());

    const avifImage* header = decoder->image;
    const bool alpha = decoder->alphaPresent;
    const bool wide = header->depth > 8;
    const PixelLayout layout =
        wide ? (alpha ? PixelLayout::Rgba16 : PixelLayout::Rgb16) : (alpha ? PixelLayout::Rgba8 : PixelLayout::Rgb8);
    // Checked from the container's size before the AV1 payload is decoded.
    if (auto ok = check_decode_limit(header->width, header->height, channel_count(layout) * bytes_per_sample(layout)); !ok)
        return std::unexpected(ok.error());
    if (avifResult r = avifDecoderNextImage(decoder.get()); r != AVIF_RESULT_OK) return avif_failure(r, decoder.get());

    const avifImage* frame = decoder->image;
    auto image = allocate_image(frame->width, frame->height, layout);
    if (!image) return std::unexpected(image.error());
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, frame);
    rgb.depth = wide ? 16 : 8;
    rgb.format = alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
    rgb.pixels = image->pixels.data();
    rgb.rowBytes = static_cast<std::uint32_t>(image->row_bytes());
    if (avifResult r = avifImageYUVToRGB(frame, &rgb); r != AVIF_RESULT_OK) return avif_failure(r, decoder.get());

    int turns = 0, mirror = -1;
    if (frame->transformFlags & AVIF_TRANSFORM_IROT) turns = frame->irot.angle & 3;
    if (frame->transformFlags & AVIF_TRANSFORM_IMIR) mirror = frame->imir.mode & 1;
    return apply_orientation(std::move(*image), orientation_from_avif(turns, mirror));
}

}  // namespace engine
