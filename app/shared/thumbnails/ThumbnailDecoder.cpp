/*
 * Decodes an image file to a small preview on whichever thread calls it. decodeThumbnail sniffs
 * the file's first twelve bytes and sends HEIF containers to libheif and everything else to
 * QImageReader. Both paths refuse images over kMaxPixels before decoding the pixels. Both finish
 * in fitToCover, which shrinks only when both sides exceed the box.
 */
#include "shared/thumbnails/ThumbnailDecoder.hpp"

#include <QFile>
#include <QImageReader>

#include <libheif/heif.h>

#include <memory>

namespace app::thumbnails {
namespace {

// Previews of anything larger are not worth the memory (64 megapixels, 256 MB as RGBA).
constexpr quint64 kMaxPixels = 64ull * 1024 * 1024;

// AVIF and HEIC are both HEIF containers: an `ftyp` box naming one of these brands.
bool looksLikeHeif(QFile& file) {
    // peek leaves the read position at the start, so the Qt reader still sees the whole file.
    const QByteArray head = file.peek(12);
    if (head.size() < 12 || head.mid(4, 4) != "ftyp") {
        return false;
    }
    static const QByteArray brands[] = {"avif", "avis", "heic", "heix", "heim", "heis",
                                        "hevc", "hevx", "mif1", "msf1"};
    // Bytes 4 to 7 hold the box type and bytes 8 to 11 the major brand.
    const QByteArray brand = head.mid(8, 4);
    for (const QByteArray& known : brands) {
        if (brand == known) {
            return true;
        }
    }
    return false;
}

QImage fitToCover(QImage image, QSize size) {
    // Returns the image unchanged when either side already fits. For example, 4000x3000 into 80x80
    // becomes 106x80, while 60x3000 stays as it is.
    if (image.isNull() || image.width() <= size.width() || image.height() <= size.height()) {
        return image;
    }
    return image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

// One deleter for the three libheif object types, so each unique_ptr frees its object on every
// return.
struct HeifFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
    void operator()(heif_image* image) const { heif_image_release(image); }
};

// The primary image; libheif applies the container's rotation and mirroring while decoding.
QImage decodeHeif(const QString& path, QSize size) {
    std::unique_ptr<heif_context, HeifFree> context(heif_context_alloc());
    if (!context || heif_context_read_from_file(context.get(), QFile::encodeName(path).constData(), nullptr).code !=
                        heif_error_Ok) {
        return {};
    }
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) {
        return {};
    }
    std::unique_ptr<heif_image_handle, HeifFree> handle(rawHandle);
    // The product is taken in 64 bits, so large dimensions cannot overflow it.
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    // Refused before decoding allocates.
    if (width <= 0 || height <= 0 || static_cast<quint64>(width) * static_cast<quint64>(height) > kMaxPixels) {
        return {};
    }
    heif_image* rawImage = nullptr;
    // Asks for interleaved 8-bit RGBA, which matches the QImage::Format_RGBA8888 view below.
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok) {
        return {};
    }
    std::unique_ptr<heif_image, HeifFree> image(rawImage);
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int decodedWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int decodedHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || decodedWidth <= 0 || decodedHeight <= 0) {
        return {};
    }
    // A view over libheif's buffer with no copy; it is valid only while `image` lives.
    const QImage view(pixels, decodedWidth, decodedHeight, stride, QImage::Format_RGBA8888);
    // Scaled (or copied) before libheif's pixels are freed.
    QImage small = fitToCover(view, size);
    // fitToCover returns its input when no scaling happens. In that case the pixels still belong
    // to libheif, so they are deep-copied.
    if (small.constBits() == view.constBits()) {
        small = view.copy();
    }
    return small;
}

QImage decodeWithQt(QFile& file, QSize size) {
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    // Read from the header without decoding pixels. It is invalid when the format does not report
    // a size, and then both checks are skipped.
    const QSize full = reader.size();
    if (full.isValid()) {
        if (static_cast<quint64>(full.width()) * static_cast<quint64>(full.height()) > kMaxPixels) {
            return {};
        }
        // Uses the same both-sides rule as fitToCover. For example, 4000x3000 into 80x80 asks the
        // reader for 106x80.
        if (full.width() > size.width() && full.height() > size.height()) {
            // The stored size is before orientation; a quarter turn swaps the box too.
            const QSize box = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)
                                  ? size.transposed()
                                  : size;
            reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatioByExpanding));
        }
    }
    return fitToCover(reader.read(), size);
}

}  // namespace

QImage decodeThumbnail(const QString& path, QSize size) {
    QFile file(path);
    // An empty box or a file that cannot be opened gives a null image.
    if (size.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return {};
    }
    if (looksLikeHeif(file)) {
        // Closed because libheif opens the path by itself.
        file.close();
        return decodeHeif(path, size);
    }
    return decodeWithQt(file, size);
}

}  // namespace app::thumbnails
