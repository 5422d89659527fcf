#include <avif/avif.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "codec/encoders.hpp"
#include "codec/limits.hpp"
#include "error_texts.hpp"

namespace engine {

namespace {

constexpr int kEncoderThreads = 2;
// The AV1 encoder behind libavif, chosen by measurement against rav1e and SVT-AV1.
constexpr avifCodecChoice kAv1Encoder = AVIF_CODEC_CHOICE_AOM;

struct ImageFree {
    void operator()(avifImage* image) const { avifImageDestroy(image); }
};
struct EncoderFree {
    void operator()(avifEncoder* encoder) const { avifEncoderDestroy(encoder); }
};
struct Output {
    avifRWData data = AVIF_DATA_EMPTY;
    ~Output() { avifRWDataFree(&data); }
};

std::unexpected<Error> avif_failure(avifResult result, const avifEncoder* encoder) {
    std::string text = avifResultToString(result);
    if (encoder && encoder->diag.error[0]) text += std::string(": ") + encoder->diag.error;
    return fail(texts::fill(texts::kAvifEncodeFailed, text));
}

bool any_transparent(const std::vector<std::uint8_t>& rgba) {
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 255) return true;
    return false;
}

Result<Bytes> encode(const DecodedImage& image, std::uint8_t quality, CompressionPreset preset) {
    if (auto ok = check_consistent(image); !ok) return fail(texts::fill(texts::kAvifEncodeFailed, ok.error().message));
    std::vector<std::uint8_t> rgba = to_rgba8(image);
    const AvifSettings settings = avif_settings(quality, preset);
    const int quantizer = avif_quantizer(settings.quality);

    std::unique_ptr<avifImage, ImageFree> avif(avifImageCreate(image.width, image.height, 8, AVIF_PIXEL_FORMAT_YUV444));
    if (!avif) return avif_failure(AVIF_RESULT_OUT_OF_MEMORY, nullptr);
    // avifImageCreate leaves the BT.601 YCbCr matrix in place: colour is stored as YCbCr.
    avif->alphaPremultiplied = AVIF_FALSE;
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, avif.get());
    rgb.depth = 8;
    rgb.format = AVIF_RGB_FORMAT_RGBA;
    rgb.alphaPremultiplied = AVIF_FALSE;
    // An opaque image gets no alpha plane at all.
    rgb.ignoreAlpha = any_transparent(rgba) ? AVIF_FALSE : AVIF_TRUE;
    rgb.pixels = rgba.data();
    rgb.rowBytes = image.width * 4;
    if (avifResult r = avifImageRGBToYUV(avif.get(), &rgb); r != AVIF_RESULT_OK) return avif_failure(r, nullptr);

    std::unique_ptr<avifEncoder, EncoderFree> encoder(avifEncoderCreate());
    if (!encoder) return avif_failure(AVIF_RESULT_OUT_OF_MEMORY, nullptr);
    encoder->codecChoice = kAv1Encoder;
    encoder->maxThreads = kEncoderThreads;
    encoder->speed = settings.speed;
    encoder->minQuantizer = encoder->maxQuantizer = quantizer;
    encoder->minQuantizerAlpha = encoder->maxQuantizerAlpha = quantizer;

    Output output;
    if (avifResult r = avifEncoderWrite(encoder.get(), avif.get(), &output.data); r != AVIF_RESULT_OK)
        return avif_failure(r, encoder.get());
    return Bytes(output.data.data, output.data.data + output.data.size);
}

}  // namespace

Result<Bytes> encode_avif(const DecodedImage& image, std::uint8_t quality, CompressionPreset preset) {
    try {
        return encode(image, quality, preset);
    } catch (const std::bad_alloc&) {
        return fail(texts::fill(texts::kAvifEncodeFailed, std::error_code(ENOMEM, std::generic_category()).message()));
    }
}

}  // namespace engine
