#include "features/history/screens/HistoryListModel.hpp"
#include "features/history/screens/HistoryPreviewCache.hpp"
#include "support/TestImages.hpp"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace app;
using Preview = HistoryListModel::PreviewState;

namespace {

CompressionHistoryItem entryFor(const QString& path) {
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
    void decodeFitsTheBoxAndNeverEnlarges_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("preview");
        QTest::newRow("wide PNG scaled down") << QByteArray("PNG") << QSize(400, 100) << QSize(96, 24);
        QTest::newRow("tall JPEG scaled down at decode") << QByteArray("JPEG") << QSize(120, 480) << QSize(24, 96);
        QTest::newRow("small WebP kept as it is") << QByteArray("WEBP") << QSize(40, 20) << QSize(40, 20);
        QTest::newRow("exactly the box") << QByteArray("PNG") << QSize(96, 96) << QSize(96, 96);
    }
    void decodeFitsTheBoxAndNeverEnlarges() {
        QFETCH(QByteArray, format);
        QFETCH(QSize, source);
        QFETCH(QSize, preview);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("image.") + QString::fromLatin1(format).toLower());
        testing::writeTestImage(path, format.constData(), source.width(), source.height());
        QCOMPARE(HistoryPreviewCache::decode(path, QSize(96, 96)).size(), preview);
    }

    void rowsShowLoadingThenTheImageOrTheBrokenIcon() {
        QTemporaryDir dir;
        const QString good = testing::writeTestImage(dir.filePath(QStringLiteral("good.png")), "PNG", 300, 200);
        const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
        {
            QFile file(broken);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\xFF\xD8\xFF\xE0 not really a JPEG");
        }
        const QString gone = dir.filePath(QStringLiteral("gone.webp"));

        HistoryPreviewCache cache(QSize(96, 96));
        HistoryListModel model(&cache);
        model.setEntries({entryFor(good), entryFor(broken), entryFor(gone), entryFor(QString())});

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QCOMPARE(previewState(model, 0), Preview::loading);
        QCOMPARE(previewState(model, 1), Preview::loading);
        QCOMPARE(previewState(model, 2), Preview::missingFile);
        QCOMPARE(previewState(model, 3), Preview::missingFile);
        QTRY_COMPARE(changed.size(), 2);

        QCOMPARE(previewState(model, 0), Preview::image);
        QCOMPARE(model.data(model.index(0), HistoryListModel::PreviewRole).value<QImage>().size(), QSize(96, 64));
        QCOMPARE(previewState(model, 1), Preview::broken);
        QCOMPARE(model.data(model.index(2), Qt::ToolTipRole).toString(), QStringLiteral("File not found"));
        QCOMPARE(model.data(model.index(0), Qt::ToolTipRole).toString(), QStringLiteral("Reveal in Finder"));
        QCOMPARE(model.data(model.index(3), HistoryListModel::FormatLabelRole).toString(), QString());
    }

    void aRebuiltListUsesTheCacheAndAReplacedFileIsDecodedAgain() {
        QTemporaryDir dir;
        const QString path = testing::writeTestImage(dir.filePath(QStringLiteral("a.png")), "PNG", 200, 200);
        HistoryPreviewCache cache(QSize(96, 96));
        QSignalSpy ready(&cache, &HistoryPreviewCache::ready);
        QVERIFY(!cache.thumbnail(path));
        QVERIFY(!cache.thumbnail(path));  // asked twice while decoding: one decode
        QTRY_COMPARE(ready.size(), 1);
        QVERIFY(cache.thumbnail(path).has_value());

        // Another screen's model over the same cache shows the preview at once.
        HistoryListModel model(&cache);
        model.setEntries({entryFor(path)});
        QCOMPARE(previewState(model, 0), Preview::image);

        // The same name with other content (a later run wrote it again).
        QFile::remove(path);
        testing::writeTestImage(path, "PNG", 50, 20);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
        file.close();
        QVERIFY(!cache.thumbnail(path));
        QTRY_COMPARE(ready.size(), 2);
        QCOMPARE(cache.thumbnail(path)->image.size(), QSize(50, 20));
    }

    void existenceIsTestedOnceUntilTheListIsSetAgain() {
        QTemporaryDir dir;
        const QString path = testing::writeTestImage(dir.filePath(QStringLiteral("kept.png")));
        HistoryListModel model(nullptr);
        model.setEntries({entryFor(path)});
        QVERIFY(model.data(model.index(0), HistoryListModel::FileExistsRole).toBool());
        QVERIFY(QFile::remove(path));
        // Shown as built until the row is built again.
        QVERIFY(model.data(model.index(0), HistoryListModel::FileExistsRole).toBool());
        model.setEntries(model.entries());
        QVERIFY(!model.data(model.index(0), HistoryListModel::FileExistsRole).toBool());
    }
};

QTEST_MAIN(HistoryPreviewTest)
#include "HistoryPreviewTest.moc"
