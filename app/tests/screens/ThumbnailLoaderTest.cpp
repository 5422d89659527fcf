/*
 * Tests ThumbnailLoader, reached through a fresh ProviderContainer. It decodes PNG, JPEG, WebP and
 * AVIF files into previews that fit inside a requested box and keep the aspect ratio. Unreadable
 * or missing files give a null image. A preview, once made, is kept for its path and size. The
 * source pictures are colour gradients, so pixel checks can tell a real picture from a blank one
 * of the right size. AVIF files come from libheif's own encoder, and that row is skipped when this
 * libheif cannot write AV1.
 */
#include "core/state/ProviderContainer.hpp"
#include "screens/support/TestMain.hpp"
#include "shared/platform/ThumbnailLoader.hpp"
#include "support/Await.hpp"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <libheif/heif.h>

using namespace app;
using namespace app::testing;

namespace {

// Red rises from left to right and green from top to bottom, with blue fixed at 128. For a width
// of 400, red is 0 at x=0 and 399*255/400 = 254 at x=399, so after any scaling the red channel
// still tells the left edge from the right.
QImage gradient(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 128));
        }
    }
    return image;
}

// An AVIF file written by libheif's own AV1 encoder; false when this libheif has none.
bool writeAvif(const QImage& source, const QString& path) {
    // Only the context exists when no encoder is found, so that early exit frees just the context.
    // On the main path the encoder, image and context are all released after encoding, whether it
    // succeeded or not.
    heif_encoder* encoder = nullptr;
    heif_context* context = heif_context_alloc();
    if (heif_context_get_encoder_for_format(context, heif_compression_AV1, &encoder).code != heif_error_Ok) {
        heif_context_free(context);
        return false;
    }
    heif_image* image = nullptr;
    heif_image_create(source.width(), source.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, source.width(), source.height(), 8);
    int stride = 0;
    // A plane's stride can be wider than width*3, so each row is copied to its own offset y*stride
    // rather than as one block.
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // RGB888 has 3 bytes per pixel, matching heif_chroma_interleaved_RGB with 8 bits per channel;
    // the source's RGB32 would be 4.
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < rgb.height(); ++y) {
        memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    }
    // The loss from lossy quality 60 is why the later pixel checks use wide thresholds rather than
    // exact values.
    heif_encoder_set_lossy_quality(encoder, 60);
    // The && stops early: nothing is written to disk when encoding fails.
    const bool ok = heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok &&
                    heif_context_write_to_file(context, QFile::encodeName(path).constData()).code == heif_error_Ok;
    heif_encoder_release(encoder);
    heif_image_release(image);
    heif_context_free(context);
    return ok;
}

}  // namespace

class ThumbnailLoaderTest : public QObject {
    Q_OBJECT

private slots:
    // Every source is 400x200. Fitted into the 48x48 box at scale 48/400 it becomes 48x24, which
    // is the expected size for each readable format. An invalid QSize means a null preview is
    // expected.
    void previewsKeepTheAspectWithinTheSize_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("expected");  // invalid: no preview
        QTest::newRow("png") << "wide.png" << QSize(48, 24);
        QTest::newRow("jpeg, upper-case ending") << "wide.JPG" << QSize(48, 24);
        QTest::newRow("webp") << "wide.webp" << QSize(48, 24);
        QTest::newRow("avif through libheif") << "wide.avif" << QSize(48, 24);
        // A file named like a PNG but holding only text checks that the loader decides from the
        // content, not from the ending. "gone.heic" is never written, which covers a missing file.
        QTest::newRow("not an image") << "notes.png" << QSize();
        QTest::newRow("missing") << "gone.heic" << QSize();
    }
    void previewsKeepTheAspectWithinTheSize() {
        QFETCH(QString, name);
        QFETCH(QSize, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        const QImage source = gradient(400, 200);
        // Only names starting "wide." get picture content and only "notes" gets text; any other
        // name is left absent on purpose.
        if (name.startsWith(QLatin1String("wide."))) {
            if (name.endsWith(QLatin1String(".avif"))) {
                if (!writeAvif(source, path)) {
                    QSKIP("this libheif has no AV1 encoder");
                }
            } else {
                // The JPG row names the format explicitly. For the other rows, nullptr lets Qt
                // pick the format from the file's suffix.
                QVERIFY(source.save(path, name.endsWith(QLatin1String("JPG")) ? "JPEG" : nullptr));
            }
        } else if (name.startsWith(QLatin1String("notes"))) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("just text");
        }
        ProviderContainer container;
        // await blocks until load's result arrives. The 48x48 size is a bounding box, not an exact
        // output size.
        const QImage preview = await(container.get(thumbnailLoaderProvider).load(path, QSize(48, 48)));
        if (!expected.isValid()) {
            QVERIFY(preview.isNull());
            return;
        }
        // Size alone could pass for a blank image, so the pixels are checked as well.
        QCOMPARE(preview.size(), expected);
        // The left edge is dark in red, the right bright: the picture, not only its size.
        QVERIFY(qRed(preview.pixel(2, 12)) < 80);
        // Pixels 2 and 45 lie near the left and right edges of the 48-wide preview, at mid-height
        // of its 24 rows. Source red is about 0 there and about 254, so the limits 80 and 170
        // leave room for scaling blur and lossy JPEG, WebP and AVIF.
        QVERIFY(qRed(preview.pixel(45, 12)) > 170);
    }

    // cached() is null before the first load. After the file is deleted, the same path and size
    // still return an identical image, so it can only come from the cache. A 16x16 request for the
    // deleted file is null, which shows the cache key includes the size.
    void aPreviewIsKeptOnceMade() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kept.png"));
        QVERIFY(gradient(100, 100).save(path));
        ProviderContainer container;
        ThumbnailLoader& loader = container.get(thumbnailLoaderProvider);
        QVERIFY(loader.cached(path, QSize(32, 32)).isNull());
        const QImage first = await(loader.load(path, QSize(32, 32)));
        QVERIFY(QFile::remove(path));
        const QImage again = await(loader.load(path, QSize(32, 32)));
        QCOMPARE(again, first);
        QVERIFY(await(loader.load(path, QSize(16, 16))).isNull());  // another size is decoded anew
    }
};

SABLEFIN_TEST_MAIN(ThumbnailLoaderTest)
#include "ThumbnailLoaderTest.moc"
