#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "codec/avif_library.hpp"
#include "codec/decode.hpp"
#include "codec/decoders.hpp"
#include "codec/limits.hpp"
#include "codec/orientation.hpp"
#include "error_texts.hpp"

namespace engine {

namespace {

struct DecoderFree {
    const AvifLibrary* lib;
    void operator()(avifDecoder* decoder) const { lib->decoderDestroy(decoder); }
};

std::unexpected<Error> avif_failure(const AvifLibrary& lib, avifResult result, const avifDecoder* decoder) {
    std::string text = lib.resultToString(result);
    if (decoder && decoder->diag.error[0]) text += std::string(": ") + decoder->diag.error;
    return fail(texts::fill(texts::kDecodeFailed, texts::fill(texts::kAvifDecodeFailed, text)));
}

/// A grid image names its item type "grid" in the item information near the start.
bool may_be_grid(std::span<const std::uint8_t> data) {
    constexpr std::string_view kGrid = "grid";
    const auto head = data.first(std::min<std::size_t>(data.size(), 1u << 16));
    return std::search(head.begin(), head.end(), kGrid.begin(), kGrid.end()) != head.end();
}

Result<DecodedImage> decode_with(const AvifLibrary& lib, std::span<const std::uint8_t> data, int threads) {
    std::unique_ptr<avifDecoder, DecoderFree> decoder(lib.decoderCreate(), DecoderFree{&lib});
    if (!decoder) return avif_failure(lib, AVIF_RESULT_OUT_OF_MEMORY, nullptr);
    decoder->maxThreads = threads;
    decoder->imageDimensionLimit = 0;  // only the pixel-byte limit applies
    decoder->ignoreXMP = AVIF_TRUE;
    decoder->ignoreExif = AVIF_TRUE;
    // Files from older writers often lack boxes that strict parsing demands (pixi, for one);
    // their pixels are fine.
    decoder->strictFlags = AVIF_STRICT_DISABLED;
    if (avifResult r = lib.decoderSetIOMemory(decoder.get(), data.data(), data.size()); r != AVIF_RESULT_OK)
        return avif_failure(lib, r, decoder.get());
    if (avifResult r = lib.decoderParse(decoder.get()); r != AVIF_RESULT_OK) return avif_failure(lib, r, decoder.get());

    const avifImage* header = decoder->image;
    const bool alpha = decoder->alphaPresent;
    const bool wide = header->depth > 8;
    const PixelLayout layout =
        wide ? (alpha ? PixelLayout::Rgba16 : PixelLayout::Rgb16) : (alpha ? PixelLayout::Rgba8 : PixelLayout::Rgb8);
    // Checked from the container's size before the AV1 payload is decoded.
    if (auto ok = check_decode_limit(header->width, header->height, channel_count(layout) * bytes_per_sample(layout)); !ok)
        return std::unexpected(ok.error());
    // The container's size may lie: the AV1 decoder is held to the declared number of
    // pixels (which passed the limit), so a larger frame is refused before it is
    // decoded, and the frame it gives must have the declared size and depth.
    const std::uint32_t declared_width = header->width, declared_height = header->height;
    const std::uint32_t declared_depth = header->depth;
    decoder->imageSizeLimit = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{declared_width} * declared_height, UINT32_MAX));
    if (avifResult r = lib.decoderNextImage(decoder.get()); r != AVIF_RESULT_OK) return avif_failure(lib, r, decoder.get());

    const avifImage* frame = decoder->image;
    // A frame of another size than declared is scaled to the declared size by libavif
    // (a larger declared size passes the check above), into planes of its own: the AV1
    // decoder's planes are lent, and only a grid is assembled into planes of the image's own.
    if (frame->imageOwnsYUVPlanes && !may_be_grid(data))
        return fail(texts::fill(texts::kDecodeFailed, texts::fill(texts::kAvifFrameRescaled, std::to_string(declared_width),
                                                                  std::to_string(declared_height))));
    if (frame->width != declared_width || frame->height != declared_height || frame->depth != declared_depth)
        return fail(texts::fill(texts::kDecodeFailed,
                                texts::fill(texts::kAvifSizeMismatch, std::to_string(frame->width),
                                            std::to_string(frame->height), std::to_string(declared_width),
                                            std::to_string(declared_height))));
    auto image = allocate_image(frame->width, frame->height, layout);
    if (!image) return std::unexpected(image.error());
    avifRGBImage rgb;
    lib.rgbImageSetDefaults(&rgb, frame);
    rgb.depth = wide ? 16 : 8;
    rgb.format = alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
    rgb.pixels = image->pixels.data();
    rgb.rowBytes = static_cast<std::uint32_t>(image->row_bytes());
    if (avifResult r = lib.imageYUVToRGB(frame, &rgb); r != AVIF_RESULT_OK) return avif_failure(lib, r, decoder.get());

    int turns = 0, mirror = -1;
    if (frame->transformFlags & AVIF_TRANSFORM_IROT) turns = frame->irot.angle & 3;
    if (frame->transformFlags & AVIF_TRANSFORM_IMIR) mirror = frame->imir.mode & 1;
    return apply_orientation(std::move(*image), orientation_from_avif(turns, mirror));
}

}  // namespace

Result<DecodedImage> decode_avif(std::span<const std::uint8_t> data) {
    const auto loaded = avif_library();
    if (!loaded) return fail(texts::fill(texts::kDecodeFailed, loaded.error().message));
    // The AV1 decoder fails the frame when it cannot start its threads; without threads of
    // its own it needs none.
    auto image = decode_with(**loaded, data, 2);
    if (!image) image = decode_with(**loaded, data, 1);
    return image;
}

}  // namespace engine
