#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "codec/avif_library.hpp"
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

bool any_transparent(const std::vector<std::uint8_t>& rgba) {
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 255) return true;
    return false;
}

Result<Bytes> encode(const DecodedImage& image, std::uint8_t quality, CompressionPreset preset) {
    if (auto ok = check_consistent(image); !ok) return fail(texts::fill(texts::kAvifEncodeFailed, ok.error().message));
    const auto loaded = avif_library();
    if (!loaded) return fail(texts::fill(texts::kAvifEncodeFailed, loaded.error().message));
    const AvifLibrary& lib = **loaded;
    std::vector<std::uint8_t> rgba = to_rgba8(image);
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
    avifRGBImage rgb;
    lib.rgbImageSetDefaults(&rgb, avif.get());
    rgb.depth = 8;
    rgb.format = AVIF_RGB_FORMAT_RGBA;
    rgb.alphaPremultiplied = AVIF_FALSE;
    // An opaque image gets no alpha plane at all.
    rgb.ignoreAlpha = any_transparent(rgba) ? AVIF_FALSE : AVIF_TRUE;
    rgb.pixels = rgba.data();
    rgb.rowBytes = image.width * 4;
    if (avifResult r = lib.imageRGBToYUV(avif.get(), &rgb); r != AVIF_RESULT_OK) return avif_failure(lib, r, nullptr);

    std::unique_ptr<avifEncoder, EncoderFree> encoder(lib.encoderCreate(), EncoderFree{&lib});
    if (!encoder) return avif_failure(lib, AVIF_RESULT_OUT_OF_MEMORY, nullptr);
    encoder->codecChoice = kAv1Encoder;
    encoder->maxThreads = kEncoderThreads;
    encoder->speed = settings.speed;
    encoder->minQuantizer = encoder->maxQuantizer = quantizer;
    encoder->minQuantizerAlpha = encoder->maxQuantizerAlpha = quantizer;

    Output output{&lib};
    if (avifResult r = lib.encoderWrite(encoder.get(), avif.get(), &output.data); r != AVIF_RESULT_OK)
        return avif_failure(lib, r, encoder.get());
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
