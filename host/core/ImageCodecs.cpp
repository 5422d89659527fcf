/*
 * Decodes image bytes into a QImage tagged with the kind it was read as, and encodes a QImage as
 * PNG, JPEG, WebP, AVIF or HEIC. decodeImage sends bytes that start with an ISO media "ftyp" box
 * to libheif and all other bytes to Qt's readers; encodeImage sends AVIF and HEIC to libheif and
 * the other kinds to Qt's writers. Both decode paths check width × height against kMaxDecodedBytes
 * at four bytes per pixel before any pixel is decoded, and raiseImageAllocationLimit gives Qt's
 * reader the same limit. libheif objects are held in unique_ptrs whose deleter picks the matching
 * release call by pointer type, so every early return frees what was already made.
 */
#include "ImageCodecs.hpp"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <libheif/heif.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace host {
namespace {

// Decoded pixels are held as 8-bit RGBA at most.
constexpr std::size_t kBytesPerPixel = 4;

// A size of zero or less is refused. The product is taken in unsigned long long so that large int
// dimensions cannot overflow. The limit is 536,870,912 / 4 = 134,217,728 pixels: 8192 × 8192 =
// 67,108,864 passes, while 20000 × 20000 = 400,000,000 is refused.
bool withinDecodeLimit(qint64 width, qint64 height) {
    if (width <= 0 || height <= 0) {
        return false;
    }
    const auto pixels = static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height);
    return pixels <= kMaxDecodedBytes / kBytesPerPixel;
}

// Overload resolution picks the release function from the pointer type that HeifPtr holds. Handles
// and images are held as const, which matches the const overloads.
struct HeifDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
    void operator()(const heif_image_handle* handle) const { heif_image_handle_release(handle); }
    void operator()(const heif_image* image) const { heif_image_release(image); }
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};
template <typename T>
using HeifPtr = std::unique_ptr<T, HeifDeleter>;

// libheif reads ISO base media files: an "ftyp" box at the start.
bool isIsoMediaFile(const QByteArray& bytes) {
    // At least 12 bytes are required, so the box tag at bytes 4 to 7 and heifKindOf's read of
    // bytes 0 to 3 both stay within the array.
    return bytes.size() >= 12 && std::memcmp(bytes.constData() + 4, "ftyp", 4) == 0;
}

// AVIF when an AV1 brand is named and no HEVC brand is.
ImageKind heifKindOf(const QByteArray& bytes) {
    // The box size is read big-endian from the first four bytes: 00 00 00 1C gives 28. It is then
    // capped at the buffer length, so a box that claims too much is not read past the end.
    quint32 boxSize = 0;
    for (int i = 0; i < 4; ++i) {
        boxSize = (boxSize << 8) | static_cast<unsigned char>(bytes[i]);
    }
    const qsizetype end = std::min<qsizetype>(bytes.size(), boxSize);
    bool av1 = false;
    bool hevc = false;
    // Major brand at 8, minor version at 12, compatible brands from 16 on.
    for (qsizetype offset = 8; offset + 4 <= end; offset += offset == 8 ? 8 : 4) {
        const QByteArray brand = bytes.mid(offset, 4);
        av1 = av1 || brand == "avif" || brand == "avis";
        hevc = hevc || brand == "heic" || brand == "heix" || brand == "hevc" || brand == "hevx" ||
               brand == "heim" || brand == "heis";
    }
    // A file with both brand families, or with neither (only "mif1", for example), counts as Heic.
    return av1 && !hevc ? ImageKind::Avif : ImageKind::Heic;
}

// The context reads straight from the storage of `bytes` without copying it. The caller's array
// outlives every local object here.
std::optional<DecodedImage> decodeWithHeif(const QByteArray& bytes) {
    HeifPtr<heif_context> context(heif_context_alloc());
    if (!context) {
        return std::nullopt;
    }
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.constData(),
                                                    static_cast<size_t>(bytes.size()), nullptr)
            .code != heif_error_Ok) {
        return std::nullopt;
    }
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) {
        return std::nullopt;
    }
    // Locals are destroyed in reverse order, so the image is released first, then the handle, then
    // the context.
    HeifPtr<const heif_image_handle> handle(rawHandle);
    // The size after the stored rotation; checked before any pixel is decoded.
    if (!withinDecodeLimit(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()))) {
        return std::nullopt;
    }
    // Alpha selects both libheif's RGBA or RGB layout and the matching QImage format, so the rows
    // can be copied byte for byte.
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    heif_image* rawImage = nullptr;
    // Default options apply the stored rotation, mirroring and crop.
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
            .code != heif_error_Ok) {
        return std::nullopt;
    }
    HeifPtr<const heif_image> image(rawImage);
    // The size is read again from the decoded plane and checked again at the next test, because
    // the stored crop and rotation can change it.
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (plane == nullptr || !withinDecodeLimit(width, height)) {
        return std::nullopt;
    }
    QImage decoded(width, height, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (decoded.isNull()) {
        return std::nullopt;
    }
    // Three or four bytes per pixel, so a 100-pixel RGB row is 300 bytes. The plane's stride may
    // be larger than that, so rows are copied one at a time.
    const auto rowBytes = static_cast<std::size_t>(width) * (alpha ? 4 : 3);
    for (int y = 0; y < height; ++y) {
        std::memcpy(decoded.scanLine(y), plane + static_cast<std::ptrdiff_t>(y) * stride, rowBytes);
    }
    // The kind comes from the file's brands, not from anything libheif reports.
    return DecodedImage{std::move(decoded), heifKindOf(bytes)};
}

// Matches the format names as Qt's reader reports them; any other readable format, such as gif or
// bmp, is Other.
ImageKind qtKindOf(const QByteArray& format) {
    if (format == "png") {
        return ImageKind::Png;
    }
    if (format == "jpeg" || format == "jpg") {
        return ImageKind::Jpeg;
    }
    if (format == "webp") {
        return ImageKind::Webp;
    }
    return ImageKind::Other;
}

std::optional<DecodedImage> decodeWithQt(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The bytes have no file name, so the format can only come from their content.
    reader.setDecideFormatFromContent(true);
    // This applies the stored EXIF orientation to the result of read().
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // A reader that cannot tell the size up front still meets Qt's own allocation limit.
    if (size.isValid() && !withinDecodeLimit(size.width(), size.height())) {
        return std::nullopt;
    }
    // The format is taken before read(), from the content the reader has already examined.
    const ImageKind kind = qtKindOf(reader.format());
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    return DecodedImage{std::move(image), kind};
}

// `quality` in 0.01–1.0 becomes a percentage for libheif; for example, 0.8 becomes 80.
std::optional<QByteArray> encodeWithHeif(const QImage& source, heif_compression_format format, double quality) {
    const bool alpha = source.hasAlphaChannel();
    // The conversion gives 8-bit interleaved rows that match the chroma chosen below.
    const QImage image = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (image.isNull()) {
        return std::nullopt;
    }
    heif_image* rawImage = nullptr;
    if (heif_image_create(image.width(), image.height(), heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &rawImage)
            .code != heif_error_Ok) {
        return std::nullopt;
    }
    // `owned` frees the image on every return, while rawImage stays in use for the plane and the
    // encode call.
    HeifPtr<const heif_image> owned(rawImage);
    if (heif_image_add_plane(rawImage, heif_channel_interleaved, image.width(), image.height(), 8).code !=
        heif_error_Ok) {
        return std::nullopt;
    }
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(rawImage, heif_channel_interleaved, &stride);
    // The copy runs the opposite way to decodeWithHeif: QImage rows into libheif's strided plane.
    const auto rowBytes = static_cast<std::size_t>(image.width()) * (alpha ? 4 : 3);
    for (int y = 0; y < image.height(); ++y) {
        std::memcpy(plane + static_cast<std::ptrdiff_t>(y) * stride, image.constScanLine(y), rowBytes);
    }

    HeifPtr<heif_context> context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    if (!context || heif_context_get_encoder_for_format(context.get(), format, &rawEncoder).code != heif_error_Ok) {
        return std::nullopt;
    }
    HeifPtr<heif_encoder> encoder(rawEncoder);
    heif_encoder_set_lossy_quality(encoder.get(), static_cast<int>(std::lround(quality * 100.0)));
    if (format == heif_compression_HEVC) {
        // libheif picks x265's "slow"; "medium" takes half the time for a few per cent more.
        heif_encoder_set_parameter_string(encoder.get(), "preset", "medium");
    }
    if (heif_context_encode_image(context.get(), rawImage, encoder.get(), nullptr, nullptr).code != heif_error_Ok) {
        return std::nullopt;
    }
    QByteArray encoded;
    // The writer callback appends each chunk to the array passed as its target, which here is
    // `encoded`.
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = [](heif_context*, const void* data, size_t size, void* target) {
        static_cast<QByteArray*>(target)->append(static_cast<const char*>(data), static_cast<qsizetype>(size));
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"};
    };
    // An encode that writes nothing is treated as a failure, just as a libheif error is.
    if (heif_context_write(context.get(), &writer, &encoded).code != heif_error_Ok || encoded.isEmpty()) {
        return std::nullopt;
    }
    return encoded;
}

// With no quality, the writer keeps its own default; encodeImage uses this for PNG.
std::optional<QByteArray> encodeWithQt(const QImage& image, const char* format, std::optional<int> quality) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality) {
        writer.setQuality(*quality);
    }
    if (!writer.write(image) || encoded.isEmpty()) {
        return std::nullopt;
    }
    return encoded;
}

}  // namespace

void raiseImageAllocationLimit() {
    // Qt counts this limit in megabytes: 512 MiB gives 512.
    QImageReader::setAllocationLimit(static_cast<int>(kMaxDecodedBytes / (1024 * 1024)));
}

// Bytes with an ftyp box never fall back to Qt when libheif fails; the result is nullopt.
std::optional<DecodedImage> decodeImage(const QByteArray& bytes) {
    if (isIsoMediaFile(bytes)) {
        return decodeWithHeif(bytes);
    }
    return decodeWithQt(bytes);
}

// The percentage is used only by the Qt lossy kinds; AVIF and HEIC take the fraction. For example,
// 0.01 becomes 1 and 1.0 becomes 100. Other gives nullopt.
std::optional<QByteArray> encodeImage(const QImage& image, ImageKind kind, double quality) {
    // Qt's writers take the quality as 1–100.
    const int percent = static_cast<int>(std::lround(quality * 100.0));
    switch (kind) {
    case ImageKind::Png:
        return encodeWithQt(image, "png", std::nullopt);
    case ImageKind::Jpeg:
        return encodeWithQt(image, "jpeg", percent);
    case ImageKind::Webp:
        return encodeWithQt(image, "webp", percent);
    case ImageKind::Avif:
        return encodeWithHeif(image, heif_compression_AV1, quality);
    case ImageKind::Heic:
        return encodeWithHeif(image, heif_compression_HEVC, quality);
    case ImageKind::Other:
        break;
    }
    return std::nullopt;
}

}  // namespace host
