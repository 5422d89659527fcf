#include <webp/encode.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <system_error>

#include "codec/encode_guard.hpp"
#include "codec/encoders.hpp"
#include "codec/limits.hpp"
#include "error_texts.hpp"

namespace engine {

namespace {

constexpr int kEncoderVersion = 0x0209;

struct Resources {
    WebPPicture picture{};
    WebPMemoryWriter writer{};
    bool picture_ready = false;
    ~Resources() {
        if (picture_ready) WebPPictureFree(&picture);
        WebPFree(writer.mem);
    }
};

std::unexpected<Error> webp_failure(int code) { return fail(texts::fill(texts::kWebpEncodeFailed, std::to_string(code))); }

/// Rows converted to RGB at a time; even, since the import takes rows in pairs.
constexpr std::uint32_t kStripRows = 64;

struct StripPicture {
    WebPPicture picture{};
    ~StripPicture() { WebPPictureFree(&picture); }
};

// The import turns each pair of rows into their Y and chroma on its own (the last row of
// an odd height alone), so strips of an even number of rows give the planes of a whole
// import, and no RGB copy of the whole image is held beside the planes.
bool import_rgb_strips(WebPPicture& picture, const DecodedImage& image) {
    if (!WebPPictureAlloc(&picture)) return false;
    StripPicture strip;
    if (!WebPPictureInitInternal(&strip.picture, kEncoderVersion)) return false;
    strip.picture.use_argb = 0;
    strip.picture.width = picture.width;
    std::vector<std::uint8_t> rgb(std::size_t{image.width} * 3 * std::min(kStripRows, image.height));
    for (std::uint32_t first = 0; first < image.height; first += kStripRows) {
        const std::uint32_t rows = std::min(kStripRows, image.height - first);
        to_rgb8_rows(image, first, rows, rgb.data());
        strip.picture.height = static_cast<int>(rows);
        if (!WebPPictureImportRGB(&strip.picture, rgb.data(), static_cast<int>(image.width) * 3)) {
            picture.error_code = strip.picture.error_code;
            return false;
        }
        for (std::uint32_t y = 0; y < rows; ++y)
            std::memcpy(picture.y + std::size_t{first + y} * picture.y_stride,
                        strip.picture.y + std::size_t{y} * strip.picture.y_stride, image.width);
        const std::size_t uv_width = (std::size_t{image.width} + 1) / 2;
        for (std::uint32_t y = 0; y < (rows + 1) / 2; ++y) {
            const std::size_t to = std::size_t{first / 2 + y} * picture.uv_stride;
            const std::size_t from = std::size_t{y} * strip.picture.uv_stride;
            std::memcpy(picture.u + to, strip.picture.u + from, uv_width);
            std::memcpy(picture.v + to, strip.picture.v + from, uv_width);
        }
    }
    return true;
}

// `consumed` is given the image once the picture holds its own copy of the pixels.
Result<Bytes> encode(const DecodedImage& image, std::uint8_t quality, CompressionPreset preset,
                     const std::function<void()>& consumed) {
    if (auto ok = check_consistent(image); !ok) return fail(texts::fill(texts::kWebpEncodeRefused, ok.error().message));
    WebPConfig config;
    if (!WebPConfigInitInternal(&config, WEBP_PRESET_DEFAULT, 75.0f, kEncoderVersion))
        return fail(std::string(texts::kWebpConfigInvalid));
    config.lossless = 0;
    config.quality = adjust_quality(quality, preset);
    config.alpha_compression = 1;

    Resources r;
    WebPMemoryWriterInit(&r.writer);
    if (!WebPPictureInitInternal(&r.picture, kEncoderVersion)) return webp_failure(VP8_ENC_ERROR_OUT_OF_MEMORY);
    r.picture_ready = true;
    r.picture.width = static_cast<int>(image.width);
    r.picture.height = static_cast<int>(image.height);
    if (image.width > WEBP_MAX_DIMENSION || image.height > WEBP_MAX_DIMENSION)
        return webp_failure(VP8_ENC_ERROR_BAD_DIMENSION);
    {
        // Imported straight into the encoder's YUV planes: the lossy encoder turns an ARGB
        // picture into the same planes with the same conversion, after holding both.
        // Without an alpha channel the pixels go in as RGB (alpha 255, which the import
        // drops), straight from the decoded buffer when it already is 8-bit RGB or RGBA,
        // else converted a strip at a time.
        const bool opaque = !has_alpha_channel(image.layout);
        const bool direct = image.layout == PixelLayout::Rgb8 || image.layout == PixelLayout::Rgba8;
        r.picture.use_argb = 0;
        if (opaque && !direct) {
            if (!import_rgb_strips(r.picture, image)) return webp_failure(r.picture.error_code);
        } else {
            const std::vector<std::uint8_t> converted = direct ? std::vector<std::uint8_t>{} : to_rgba8(image);
            const std::uint8_t* pixels = direct ? image.pixels.data() : converted.data();
            const int stride = static_cast<int>(image.width) * (opaque ? 3 : 4);
            if (!(opaque ? WebPPictureImportRGB(&r.picture, pixels, stride)
                         : WebPPictureImportRGBA(&r.picture, pixels, stride)))
                return webp_failure(r.picture.error_code);
        }
    }
    if (consumed) consumed();
    if (!WebPValidateConfig(&config)) return fail(std::string(texts::kWebpConfigInvalid));

    r.picture.writer = WebPMemoryWrite;
    r.picture.custom_ptr = &r.writer;
    if (!WebPEncode(&config, &r.picture)) return webp_failure(r.picture.error_code);
    return Bytes(r.writer.mem, r.writer.mem + r.writer.size);
}

}  // namespace

Result<Bytes> encode_webp(const DecodedImage& image, std::uint8_t quality, CompressionPreset preset) {
    return encode_or_fail(texts::kWebpEncodeRefused, [&] { return encode(image, quality, preset, {}); });
}

Result<Bytes> encode_webp(DecodedImage&& image, std::uint8_t quality, CompressionPreset preset) {
    return encode_or_fail(texts::kWebpEncodeRefused,
                          [&] { return encode(image, quality, preset, [&] { release_pixels(image); }); });
}

}  // namespace engine
