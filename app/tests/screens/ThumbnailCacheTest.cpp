/*
 * Checks ThumbnailCache, which turns image files into small previews asynchronously and keeps them
 * within a byte budget. Source pictures are gradients saved in each format; helpers add an EXIF
 * orientation to a JPEG or encode AVIF and HEIC through libheif. settled turns the cache's
 * loading-then-signal answer into one final result. The tests cover decoding by content rather
 * than by name, the tile and whole-picture shapes, stored orientation, reuse until a file changes
 * or goes, and letting the least recently asked preview go.
 */
#include "screens/support/TestMain.hpp"
#include "shared/thumbnails/ThumbnailCache.hpp"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <libheif/heif.h>

#include <cstring>

using namespace app;

namespace {

using Shape = ThumbnailCache::Shape;
using Status = ThumbnailCache::Status;

// Red grows from left to right, green from top to bottom: where a corner ends up shows
// how the picture was turned.
QImage gradient(int width, int height) {
    // Red is x·255/width, so a 400-wide picture runs from 0 at x = 0 to 254 at x = 399. Green is
    // y·255/height, and blue is fixed at 128.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 128));
        }
    }
    return image;
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // True only if the file opened and every byte was written; a short write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A JPEG whose EXIF block says "turn 90° clockwise to view" (orientation 6).
bool writeJpegTurnedClockwise(const QImage& source, const QString& path) {
    // The plain JPEG is encoded in memory first, so the orientation segment can be spliced into
    // its bytes.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!source.save(&buffer, "JPEG", 95)) {
        return false;
    }
    const QByteArray tiff = QByteArray("MM\0*\0\0\0\x08", 8) +         // big-endian, first IFD at 8
                            QByteArray("\0\x01", 2) +                  // one entry
                            QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12) +  // Orientation = 6
                            QByteArray("\0\0\0\0", 4);                 // no next IFD
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    // A JPEG segment length counts its own two length bytes but not the marker. Here body is 6 +
    // 26 = 32 bytes, so length is 34, written high byte first.
    const int length = static_cast<int>(body.size()) + 2;
    const QByteArray app1 = QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + body;
    // The new segment goes straight after the first two bytes, the start-of-image marker, ahead of
    // every segment Qt wrote.
    return writeBytes(path, jpeg.left(2) + app1 + jpeg.mid(2));
}

// An AVIF or HEIC file written by libheif; false when this libheif cannot encode it.
bool writeHeif(const QImage& source, const QString& path, heif_compression_format format,
               heif_orientation orientation = heif_orientation_normal) {
    // Every exit frees the context; the encoder is released only on the path where it was
    // obtained.
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, format, &encoder).code != heif_error_Ok) {
        heif_context_free(context);
        return false;
    }
    heif_image* image = nullptr;
    // The image gets one interleaved 8-bit RGB plane of the source size. Its stride can exceed
    // width × 3, so rows are copied one at a time to plane + y·stride.
    heif_image_create(source.width(), source.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, source.width(), source.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Converting to RGB888 makes each scanline three bytes per pixel, matching the plane.
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < rgb.height(); ++y) {
        std::memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    }
    heif_encoder_set_lossy_quality(encoder, 80);
    heif_encoding_options* options = heif_encoding_options_alloc();
    // The orientation is recorded in the file while the pixels stay as drawn, so the decoder has
    // to turn them.
    options->image_orientation = orientation;
    // The && only writes the file if encoding succeeded. All four objects are freed whatever the
    // result.
    const bool ok = heif_context_encode_image(context, image, encoder, options, nullptr).code == heif_error_Ok &&
                    heif_context_write_to_file(context, QFile::encodeName(path).constData()).code == heif_error_Ok;
    heif_encoding_options_free(options);
    heif_encoder_release(encoder);
    heif_image_release(image);
    heif_context_free(context);
    return ok;
}

// Asks, waits for the decode, asks again.
ThumbnailCache::Lookup settled(ThumbnailCache& cache, const QString& path) {
    const ThumbnailCache::Lookup first = cache.lookup(path);
    // An answer other than loading, whether ready from memory or failed, is returned at once.
    if (first.status != Status::loading) {
        return first;
    }
    QSignalSpy ready(&cache, &ThumbnailCache::thumbnailReady);
    // This waits up to 30 s for any thumbnailReady, not one for this path. A timeout returns a
    // default-made Lookup.
    if (!ready.wait(30000)) {
        return {};
    }
    return cache.lookup(path);
}

// Moves the modification time into the future, so a rewrite within the same second still differs.
// A failing QVERIFY here returns only from this helper, not from the test.
void touchLater(const QString& path, int seconds) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(seconds), QFileDevice::FileModificationTime));
}

}  // namespace

class ThumbnailCacheTest : public QObject {
    Q_OBJECT

private slots:
    // Every accepted kind, recognised by content where Qt cannot read it; the picture, not
    // only its size, arrives.
    void everyKindIsDecodedOrFails_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");  // how the file is written
        QTest::addColumn<QSize>("expected");  // invalid: failed
        // A 400 × 200 source fitted into 48 × 48 is width-bound, giving 48 × 24.
        QTest::newRow("png") << "wide.png" << "PNG" << QSize(48, 24);
        QTest::newRow("jpeg, upper-case ending") << "wide.JPG" << "JPEG" << QSize(48, 24);
        QTest::newRow("webp") << "wide.webp" << "WEBP" << QSize(48, 24);
        QTest::newRow("avif") << "wide.avif" << "AVIF" << QSize(48, 24);
        QTest::newRow("heic") << "wide.heic" << "HEIC" << QSize(48, 24);
        QTest::newRow("avif named .png") << "disguised.png" << "AVIF" << QSize(48, 24);
        QTest::newRow("text named .png") << "notes.png" << "text" << QSize();
        QTest::newRow("truncated heic") << "cut.heic" << "cut HEIC" << QSize();
        QTest::newRow("missing") << "gone.heic" << "none" << QSize();
    }
    void everyKindIsDecodedOrFails() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QSize, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        const QImage source = gradient(400, 200);
        // AVIF and both HEIC kinds go through libheif. When this libheif has no encoder for the
        // format, the row is skipped rather than failed.
        if (kind == QLatin1String("AVIF") || kind.endsWith(QLatin1String("HEIC"))) {
            const bool avif = kind == QLatin1String("AVIF");
            if (!writeHeif(source, path, avif ? heif_compression_AV1 : heif_compression_HEVC)) {
                QSKIP("this libheif cannot encode the format");
            }
            if (kind.startsWith(QLatin1String("cut"))) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadWrite));
                // Halving the file leaves a well-formed start with data missing, which must end as
                // failed rather than ready.
                QVERIFY(file.resize(file.size() / 2));
            }
        } else if (kind == QLatin1String("text")) {
            QVERIFY(writeBytes(path, "just text"));
        } else if (kind != QLatin1String("none")) {
            // kind doubles as Qt's format name here: PNG, JPEG or WEBP.
            QVERIFY(source.save(path, kind.toLatin1().constData()));
        }

        ThumbnailCache cache(QSize(48, 48), Shape::wholePicture);
        const ThumbnailCache::Lookup lookup = settled(cache, path);
        if (!expected.isValid()) {
            QCOMPARE(lookup.status, Status::failed);
            QVERIFY(lookup.image.isNull());
            return;
        }
        QCOMPARE(lookup.status, Status::ready);
        QCOMPARE(lookup.image.size(), expected);
        // Columns 2 and 45 of 48 sit near the left and right edges. Red below 80 on the left and
        // above 170 on the right proves the picture itself came through, not only its size.
        QVERIFY(qRed(lookup.image.pixel(2, 12)) < 80);
        QVERIFY(qRed(lookup.image.pixel(45, 12)) > 170);
    }

    // A tile is cut from the middle; a whole picture is fitted inside; neither enlarges.
    void eachShapeMeetsTheSize_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("source");
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<QSize>("preview");
        // The box is 96 × 96. A whole 400 × 100 scales by 96/400 to 96 × 24, and 120 × 480 becomes
        // 24 × 96.
        QTest::newRow("wide PNG, whole") << QByteArray("PNG") << QSize(400, 100) << Shape::wholePicture << QSize(96, 24);
        QTest::newRow("tall JPEG, whole, scaled at decode")
            << QByteArray("JPEG") << QSize(120, 480) << Shape::wholePicture << QSize(24, 96);
        QTest::newRow("small WebP, whole, kept") << QByteArray("WEBP") << QSize(40, 20) << Shape::wholePicture
                                                 << QSize(40, 20);
        QTest::newRow("exactly the box") << QByteArray("PNG") << QSize(96, 96) << Shape::wholePicture << QSize(96, 96);
        // A tile scales the short side to 96 and cuts the middle, so 400 × 100 becomes 384 × 96
        // and then 96 × 96. The 300 × 60 strip is already shorter than 96, so only its width is
        // cut to 96.
        QTest::newRow("wide PNG, tile") << QByteArray("PNG") << QSize(400, 100) << Shape::tile << QSize(96, 96);
        QTest::newRow("tall JPEG, tile") << QByteArray("JPEG") << QSize(120, 480) << Shape::tile << QSize(96, 96);
        QTest::newRow("small WebP, tile, kept") << QByteArray("WEBP") << QSize(40, 20) << Shape::tile << QSize(40, 20);
        QTest::newRow("narrow strip, tile") << QByteArray("PNG") << QSize(300, 60) << Shape::tile << QSize(96, 60);
    }
    void eachShapeMeetsTheSize() {
        QFETCH(QByteArray, format);
        QFETCH(QSize, source);
        QFETCH(Shape, shape);
        QFETCH(QSize, preview);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("image.") + QString::fromLatin1(format).toLower());
        QVERIFY(gradient(source.width(), source.height()).save(path, format.constData()));
        const QImage made = ThumbnailCache::makePreview(path, QSize(96, 96), shape);
        QCOMPARE(made.size(), preview);
        if (shape == Shape::tile) {
            // From the middle: the red of the tile's centre is the red of the picture's.
            QVERIFY(qAbs(qRed(made.pixel(made.width() / 2, made.height() / 2)) - 128) < 20);
        }
    }

    // A picture stored sideways is shown upright: it was 400 × 200 with red growing to the
    // right; turned clockwise it stands 24 × 48 with red growing downwards.
    void theStoredOrientationIsApplied_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("jpeg, EXIF") << "JPEG";
        QTest::newRow("avif, irot") << "AVIF";
        QTest::newRow("heic, irot") << "HEIC";
    }
    void theStoredOrientationIsApplied() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("turned.") + kind.toLower());
        const QImage source = gradient(400, 200);
        if (kind == QLatin1String("JPEG")) {
            QVERIFY(writeJpegTurnedClockwise(source, path));
        } else if (!writeHeif(source, path, kind == QLatin1String("AVIF") ? heif_compression_AV1 : heif_compression_HEVC,
                              heif_orientation_rotate_90_cw)) {
            QSKIP("this libheif cannot encode the format");
        }
        ThumbnailCache cache(QSize(48, 48), Shape::wholePicture);
        const ThumbnailCache::Lookup lookup = settled(cache, path);
        QCOMPARE(lookup.status, Status::ready);
        // Turned upright, the picture stands 200 × 400, which fits 48 × 48 as 24 × 48.
        QCOMPARE(lookup.image.size(), QSize(24, 48));
        QVERIFY(qRed(lookup.image.pixel(12, 2)) < 80);
        QVERIFY(qRed(lookup.image.pixel(12, 45)) > 170);
        // Clockwise, not anti-clockwise: the picture's top edge (no green) is on the right.
        QVERIFY(qGreen(lookup.image.pixel(21, 24)) < qGreen(lookup.image.pixel(2, 24)));
    }

    // Asked again while decoding: one decode. Kept once made; a file written again under
    // the same name, or removed, is looked at anew.
    void aPreviewIsKeptUntilItsFileChanges() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.png"));
        QVERIFY(gradient(200, 200).save(path));
        ThumbnailCache cache(QSize(96, 96), Shape::wholePicture);
        QSignalSpy ready(&cache, &ThumbnailCache::thumbnailReady);
        // Both lookups come before the decode ends and both say loading, yet pendingCount stays 1,
        // so the second did not start another decode.
        QCOMPARE(cache.lookup(path).status, Status::loading);
        QCOMPARE(cache.lookup(path).status, Status::loading);
        QCOMPARE(cache.pendingCount(), 1);
        QTRY_COMPARE(ready.size(), 1);
        // The signal's first argument is the file's path.
        QCOMPARE(ready.first().first().toString(), path);
        QCOMPARE(cache.lookup(path).image.size(), QSize(96, 96));
        QCOMPARE(cache.pendingCount(), 0);

        QVERIFY(QFile::remove(path));
        // The new 50 × 20 picture is smaller than the box, so it is kept at that size, and seeing
        // 50 × 20 proves a fresh decode.
        QVERIFY(gradient(50, 20).save(path));
        touchLater(path, 60);
        QCOMPARE(cache.lookup(path).status, Status::loading);
        QTRY_COMPARE(ready.size(), 2);
        QCOMPARE(cache.lookup(path).image.size(), QSize(50, 20));

        QVERIFY(QFile::remove(path));
        // A removed file is not answered from memory either: it goes back to loading, then ends as
        // failed.
        QCOMPARE(cache.lookup(path).status, Status::loading);
        QTRY_COMPARE(ready.size(), 3);
        QCOMPARE(cache.lookup(path).status, Status::failed);
    }

    // Past its bytes the cache lets the least recently asked preview go; asked again, it is
    // decoded again.
    void theCacheStaysWithinItsBytes() {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("first.png"));
        const QString second = dir.filePath(QStringLiteral("second.png"));
        QVERIFY(gradient(100, 100).save(first));
        QVERIFY(gradient(100, 100).save(second));
        // The budget is one and a half previews: 40 × 40 RGB32 is 6400 bytes and the limit is
        // 9600, so only one preview of that size fits.
        const qint64 onePreview = QImage(40, 40, QImage::Format_RGB32).sizeInBytes();
        ThumbnailCache cache(QSize(40, 40), Shape::tile, onePreview * 3 / 2);
        QCOMPARE(settled(cache, first).status, Status::ready);
        QCOMPARE(settled(cache, second).status, Status::ready);
        // second is still kept, while first was let go to make room and so starts a new decode.
        QCOMPARE(cache.lookup(second).status, Status::ready);
        QCOMPARE(cache.lookup(first).status, Status::loading);
        QCOMPARE(cache.pendingCount(), 1);
    }
};

SABLEFIN_TEST_MAIN(ThumbnailCacheTest)
#include "ThumbnailCacheTest.moc"
