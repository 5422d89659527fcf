/*
 * Checks how HistoryListModel shows preview thumbnails through a shared ThumbnailCache. Rows with
 * an existing file start as loading and turn to image or broken once the cache has decoded them,
 * while a missing file or an empty path is marked missing at once. The cache decodes
 * asynchronously and signals thumbnailReady, and the model reports that as dataChanged. Existence
 * is measured when entries are set, and a rewritten file with a newer modification time is decoded
 * again.
 */
#include "features/history/screens/HistoryListModel.hpp"
#include "shared/thumbnails/ThumbnailCache.hpp"
#include "support/TestImages.hpp"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace app;
using Preview = HistoryListModel::PreviewState;

namespace {

CompressionHistoryItem entryFor(const QString& path) {
    // Only the path varies between rows; the sizes and settings are fixed filler.
    CompressionHistoryItem item;
    item.fileName = QFileInfo(path).fileName();
    item.filePath = path;
    item.originalSize = 2000;
    item.compressedSize = 1000;
    item.savedPercent = 50;
    item.preset = QStringLiteral("balanced");
    item.quality = 70;
    return item;
}

Preview previewState(const HistoryListModel& model, int row) {
    return model.data(model.index(row), HistoryListModel::PreviewStateRole).value<Preview>();
}

}  // namespace

class HistoryPreviewTest : public QObject {
    Q_OBJECT

private slots:
    void rowsShowLoadingThenTheImageOrTheBrokenIcon() {
        QTemporaryDir dir;
        const QString good = testing::writeTestImage(dir.filePath(QStringLiteral("good.png")), "PNG", 300, 200);
        const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
        {
            QFile file(broken);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // These bytes begin like an image header but don't decode, so the file exists yet its
            // thumbnail fails.
            file.write("\xFF\xD8\xFF\xE0 not really a JPEG");
        }
        const QString gone = dir.filePath(QStringLiteral("gone.webp"));

        ThumbnailCache cache(QSize(96, 96), ThumbnailCache::Shape::wholePicture);
        HistoryListModel model(&cache);
        // Four rows: a decodable image, an undecodable file, a path with no file, and an empty
        // path.
        model.setEntries({entryFor(good), entryFor(broken), entryFor(gone), entryFor(QString())});

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QCOMPARE(previewState(model, 0), Preview::loading);
        QCOMPARE(previewState(model, 1), Preview::loading);
        QCOMPARE(previewState(model, 2), Preview::missingFile);
        QCOMPARE(previewState(model, 3), Preview::missingFile);
        // Only the two existing files are decoded, so exactly two dataChanged signals arrive.
        QTRY_COMPARE(changed.size(), 2);

        QCOMPARE(previewState(model, 0), Preview::image);
        // The thumbnail keeps its aspect ratio within the 96x96 box: 300x200 scales to 96 wide and
        // 200*96/300 = 64 high.
        QCOMPARE(model.data(model.index(0), HistoryListModel::PreviewRole).value<QImage>().size(), QSize(96, 64));
        QCOMPARE(previewState(model, 1), Preview::broken);
        QCOMPARE(model.data(model.index(2), Qt::ToolTipRole).toString(), QStringLiteral("File not found"));
        QCOMPARE(model.data(model.index(0), Qt::ToolTipRole).toString(), QStringLiteral("Reveal in Finder"));
        // A row with no path has no format label.
        QCOMPARE(model.data(model.index(3), HistoryListModel::FormatLabelRole).toString(), QString());
    }

    void aRebuiltListUsesTheCacheAndAReplacedFileIsDecodedAgain() {
        QTemporaryDir dir;
        const QString path = testing::writeTestImage(dir.filePath(QStringLiteral("a.png")), "PNG", 200, 200);
        ThumbnailCache cache(QSize(96, 96), ThumbnailCache::Shape::wholePicture);
        QSignalSpy ready(&cache, &ThumbnailCache::thumbnailReady);
        QCOMPARE(cache.lookup(path).status, ThumbnailCache::Status::loading);
        // A second lookup while the decode is still pending doesn't start another one, so
        // pendingCount stays at 1.
        QCOMPARE(cache.lookup(path).status, ThumbnailCache::Status::loading);  // asked twice: one decode
        QCOMPARE(cache.pendingCount(), 1);
        QTRY_COMPARE(ready.size(), 1);
        QCOMPARE(cache.lookup(path).status, ThumbnailCache::Status::ready);

        // Another screen's model over the same cache shows the preview at once.
        HistoryListModel model(&cache);
        model.setEntries({entryFor(path)});
        QCOMPARE(previewState(model, 0), Preview::image);

        // The same name with other content (a later run wrote it again).
        QFile::remove(path);
        testing::writeTestImage(path, "PNG", 50, 20);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Moving the modification time a minute ahead makes the rewrite visible even if it lands
        // within the same timestamp as the first write.
        file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
        file.close();
        // The change is noticed when the row is read, so the row goes back to loading.
        QCOMPARE(previewState(model, 0), Preview::loading);
        QTRY_COMPARE(ready.size(), 2);
        // At 50x20 the new image already fits the 96x96 box and is not enlarged.
        QCOMPARE(model.data(model.index(0), HistoryListModel::PreviewRole).value<QImage>().size(), QSize(50, 20));
    }

    void existenceIsTestedOnceUntilTheListIsSetAgain() {
        QTemporaryDir dir;
        const QString path = testing::writeTestImage(dir.filePath(QStringLiteral("kept.png")));
        // No cache is given, because only FileExistsRole is read in this test.
        HistoryListModel model(nullptr);
        model.setEntries({entryFor(path)});
        QVERIFY(model.data(model.index(0), HistoryListModel::FileExistsRole).toBool());
        QVERIFY(QFile::remove(path));
        // Shown as built until the row is built again.
        QVERIFY(model.data(model.index(0), HistoryListModel::FileExistsRole).toBool());
        // Setting the same entries again measures existence anew, so the deleted file now reads as
        // missing.
        model.setEntries(model.entries());
        QVERIFY(!model.data(model.index(0), HistoryListModel::FileExistsRole).toBool());
    }
};

QTEST_MAIN(HistoryPreviewTest)
#include "HistoryPreviewTest.moc"
