#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "codec/avif_library.hpp"
#include "codec/encode_guard.hpp"
#include "codec/encoders.hpp"
#include "codec/limits.hpp"
#include "error_texts.hpp"

namespace engine {

namespace {

constexpr int kEncoderThreads = 2;
// The AV1 encoder behind libavif, chosen by measurement against rav1e and SVT-AV1.
constexpr avifCodecChoice kAv1Encoder = AVIF_CODEC_CHOICE_AOM;

struct ImageFree {
    const AvifLibrary* lib;
    void operator()(avifImage* image) const { lib->imageDestroy(image); }
};
struct EncoderFree {
    const AvifLibrary* lib;
    void operator()(avifEncoder* encoder) const { lib->encoderDestroy(encoder); }
};
struct Output {
    const AvifLibrary* lib;
    avifRWData data = AVIF_DATA_EMPTY;
    ~Output() { lib->rwDataFree(&data); }
};

std::unexpected<Error> avif_failure(const AvifLibrary& lib, avifResult result, const avifEncoder* encoder) {
    std::string text = lib.resultToString(result);
    if (encoder && encoder->diag.error[0]) text += std::string(": ") + encoder->diag.error;
    return fail(texts::fill(texts::kAvifEncodeFailed, text));
}

constexpr std::uint32_t kStripRows = 64;

/// True when any pixel's alpha is below 255 once scaled to 8 bits (as it is stored).
bool any_transparent(const DecodedImage& image) {
    if (!has_alpha_channel(image.layout)) return false;
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(image.width) * 4 * kStripRows);
    for (std::uint32_t y = 0; y < image.height; y += kStripRows) {
        const std::uint32_t rows = std::min(kStripRows, image.height - y);
        to_rgba8_rows(image, y, rows, strip.data());
        const std::size_t bytes = static_cast<std::size_t>(image.width) * 4 * rows;
        for (std::size_t i = 3; i < bytes; i += 4)
            if (strip[i] != 255) return true;
    }
    return false;
}

// `consumed` is given the image once its pixels are in the encoder's YUV planes.
Result<Bytes> encode(const DecodedImage& image, std::uint8_t quality, CompressionPreset preset,
                     const std::function<void()>& consumed) {
    if (auto ok = check_consistent(image); !ok) return fail(texts::fill(texts::kAvifEncodeFailed, ok.error().message));
    const auto loaded = avif_library();
    if (!loaded) return fail(texts::fill(texts::kAvifEncodeFailed, loaded.error().message));
    const AvifLibrary& lib = **loaded;
    const AvifSettings settings = avif_settings(quality, preset);
    const int quantizer = avif_quantizer(settings.quality);

    std::unique_ptr<avifImage, ImageFree> avif(lib.imageCreate(image.width, image.height, 8, AVIF_PIXEL_FORMAT_YUV444),
                                              ImageFree{&lib});
    if (!avif) return avif_failure(lib, AVIF_RESULT_OUT_OF_MEMORY, nullptr);
    // The pixels are sRGB and the conversion below uses the BT.601 matrix at full range
    // (libavif's choice for an unspecified matrix); the file says so, in its colr box and
    // the AV1 sequence header, so that no decoder has to guess.
    avif->colorPrimaries = AVIF_COLOR_PRIMARIES_BT709;
    avif->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SRGB;
    avif->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT601;
    avif->yuvRange = AVIF_RANGE_FULL;
    avif->alphaPremultiplied = AVIF_FALSE;
    // An opaque image gets no alpha plane at all.
    const bool alpha = any_transparent(image);
    if (avifResult r = lib.imageAllocatePlanes(avif.get(), alpha ? AVIF_PLANES_ALL : AVIF_PLANES_YUV); r != AVIF_RESULT_OK)
        return avif_failure(lib, r, nullptr);

    // The conversion of 4:4:4 is per pixel, so a strip of rows at a time gives the same
    // planes as the whole image at once, without an 8-bit RGBA copy of all of it.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(image.width) * 4 * kStripRows);
    for (std::uint32_t y = 0; y < image.height; y += kStripRows) {
        const std::uint32_t rows = std::min(kStripRows, image.height - y);
        std::unique_ptr<avifImage, ImageFree> strip(lib.imageCreate(image.width, rows, 8, AVIF_PIXEL_FORMAT_YUV444),
                                                   ImageFree{&lib});
        if (!strip) return avif_failure(lib, AVIF_RESULT_OUT_OF_MEMORY, nullptr);
        strip->colorPrimaries = avif->colorPrimaries;
        strip->transferCharacteristics = avif->transferCharacteristics;
        strip->matrixCoefficients = avif->matrixCoefficients;
        strip->yuvRange = avif->yuvRange;
        strip->alphaPremultiplied = avif->alphaPremultiplied;
        // The strip lends the whole image's planes; it owns none of them.
        for (int c = 0; c < AVIF_PLANE_COUNT_YUV; ++c) {
            strip->yuvPlanes[c] = avif->yuvPlanes[c] + static_cast<std::size_t>(y) * avif->yuvRowBytes[c];
            strip->yuvRowBytes[c] = avif->yuvRowBytes[c];
        }
        strip->imageOwnsYUVPlanes = AVIF_FALSE;
        if (alpha) {
            strip->alphaPlane = avif->alphaPlane + static_cast<std::size_t>(y) * avif->alphaRowBytes;
            strip->alphaRowBytes = avif->alphaRowBytes;
            strip->imageOwnsAlphaPlane = AVIF_FALSE;
        }
        to_rgba8_rows(image, y, rows, rgba.data());
        avifRGBImage rgb;
        lib.rgbImageSetDefaults(&rgb, strip.get());
        rgb.depth = 8;
        rgb.format = AVIF_RGB_FORMAT_RGBA;
        rgb.alphaPremultiplied = AVIF_FALSE;
        rgb.ignoreAlpha = alpha ? AVIF_FALSE : AVIF_TRUE;
        rgb.pixels = rgba.data();
        rgb.rowBytes = image.width * 4;
        const avifResult r = lib.imageRGBToYUV(strip.get(), &rgb);
        // The conversion marks the planes it finds as the strip's own.
        strip->imageOwnsYUVPlanes = AVIF_FALSE;
        strip->imageOwnsAlphaPlane = AVIF_FALSE;
        if (r != AVIF_RESULT_OK) return avif_failure(lib, r, nullptr);
    }
    std::vector<std::uint8_t>().swap(rgba);
    if (consumed) consumed();

    // The AV1 encoder fails as a whole when it cannot start its threads (a per-user
    // thread limit, an address-space cap): it is tried again with fewer, down to none of
    // its own, before the file fails.
    Result<Bytes> bytes = avif_failure(lib, AVIF_RESULT_UNKNOWN_ERROR, nullptr);
    for (int threads = kEncoderThreads; threads >= 1; --threads) {
        std::unique_ptr<avifEncoder, EncoderFree> encoder(lib.encoderCreate(), EncoderFree{&lib});
        if (!encoder) return avif_failure(lib, AVIF_RESULT_OUT_OF_MEMORY, nullptr);
        encoder->codecChoice = kAv1Encoder;
        encoder->maxThreads = threads;
        encoder->speed = settings.speed;
        encoder->minQuantizer = encoder->maxQuantizer = quantizer;
        encoder->minQuantizerAlpha = encoder->maxQuantizerAlpha = quantizer;

        Output output{&lib};
        const avifResult r = lib.encoderWrite(encoder.get(), avif.get(), &output.data);
        if (r == AVIF_RESULT_OK) return Bytes(output.data.data, output.data.data + output.data.size);
        bytes = avif_failure(lib, r, encoder.get());
    }
    return bytes;
}

}  // namespace

Result<Bytes> encode_avif(const DecodedImage& image, std::uint8_t quality, CompressionPreset preset) {
    return encode_or_fail(texts::kAvifEncodeFailed, [&] { return encode(image, quality, preset, {}); });
}

Result<Bytes> encode_avif(DecodedImage&& image, std::uint8_t quality, CompressionPreset preset) {
    return encode_or_fail(texts::kAvifEncodeFailed,
                          [&] { return encode(image, quality, preset, [&] { release_pixels(image); }); });
}

}  // namespace engine
