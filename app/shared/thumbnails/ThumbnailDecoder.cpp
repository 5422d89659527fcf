#include "shared/thumbnails/ThumbnailDecoder.hpp"

#include <QFile>
#include <QImageReader>
#include <QTransform>

#include <avif/avif.h>

#include <memory>

namespace app::thumbnails {
namespace {

// Previews of anything larger are not worth the memory (64 megapixels, 256 MB as RGBA).
constexpr quint64 kMaxPixels = 64ull * 1024 * 1024;

bool looksLikeAvif(QFile& file) {
    const QByteArray head = file.peek(12);
    if (head.size() < 12 || head.mid(4, 4) != "ftyp") {
        return false;
    }
    const QByteArray brand = head.mid(8, 4);
    return brand == "avif" || brand == "avis";
}

QImage fitToCover(QImage image, QSize size) {
    if (image.isNull() || image.width() <= size.width() || image.height() <= size.height()) {
        return image;
    }
    return image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

struct DecoderFree {
    void operator()(avifDecoder* decoder) const { avifDecoderDestroy(decoder); }
};

struct RgbPixels {
    avifRGBImage rgb{};
    ~RgbPixels() { avifRGBImageFreePixels(&rgb); }
};

QImage applyAvifTransforms(QImage image, const avifImage& avif) {
    if (avif.transformFlags & AVIF_TRANSFORM_IROT) {
        // irot turns anti-clockwise; QTransform::rotate turns clockwise on screen.
        image = image.transformed(QTransform().rotate(-90.0 * (avif.irot.angle & 3)));
    }
    if (avif.transformFlags & AVIF_TRANSFORM_IMIR) {
        const bool leftRight = avif.imir.mode == 1;
        image = image.mirrored(leftRight, !leftRight);
    }
    return image;
}

QImage decodeAvif(const QString& path, QSize size) {
    std::unique_ptr<avifDecoder, DecoderFree> decoder(avifDecoderCreate());
    if (!decoder) {
        return {};
    }
    decoder->maxThreads = 1;
    decoder->imageSizeLimit = static_cast<uint32_t>(kMaxPixels);
    decoder->ignoreExif = AVIF_TRUE;
    decoder->ignoreXMP = AVIF_TRUE;
    const QByteArray localPath = QFile::encodeName(path);
    if (avifDecoderSetIOFile(decoder.get(), localPath.constData()) != AVIF_RESULT_OK ||
        avifDecoderParse(decoder.get()) != AVIF_RESULT_OK || avifDecoderNextImage(decoder.get()) != AVIF_RESULT_OK) {
        return {};
    }
    const avifImage& decoded = *decoder->image;
    RgbPixels pixels;
    avifRGBImageSetDefaults(&pixels.rgb, decoder->image);
    pixels.rgb.format = AVIF_RGB_FORMAT_RGBA;
    pixels.rgb.depth = 8;
    avifRGBImageAllocatePixels(&pixels.rgb);
    if (!pixels.rgb.pixels || avifImageYUVToRGB(decoder->image, &pixels.rgb) != AVIF_RESULT_OK) {
        return {};
    }
    const QImage view(pixels.rgb.pixels, static_cast<int>(pixels.rgb.width), static_cast<int>(pixels.rgb.height),
                      static_cast<qsizetype>(pixels.rgb.rowBytes), QImage::Format_RGBA8888);
    // Scaled (or copied) before the pixels are freed.
    QImage small = fitToCover(view, size);
    if (small.constBits() == view.constBits()) {
        small = view.copy();
    }
    return applyAvifTransforms(std::move(small), decoded);
}

QImage decodeWithQt(QFile& file, QSize size) {
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid()) {
        if (static_cast<quint64>(full.width()) * static_cast<quint64>(full.height()) > kMaxPixels) {
            return {};
        }
        if (full.width() > size.width() && full.height() > size.height()) {
            reader.setScaledSize(full.scaled(size, Qt::KeepAspectRatioByExpanding));
        }
    }
    return fitToCover(reader.read(), size);
}

}  // namespace

QImage decodeThumbnail(const QString& path, QSize size) {
    QFile file(path);
    if (size.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return {};
    }
    if (looksLikeAvif(file)) {
        file.close();
        return decodeAvif(path, size);
    }
    return decodeWithQt(file, size);
}

}  // namespace app::thumbnails
