/*
 * Tests the ImageItem value type and its helpers. The covered areas are items built from a file on
 * disk or from a folder of children, copyWith keeping unset fields, the folder status rolled up
 * from child statuses, compressed totals and their formatting, acceptance by file extension,
 * FormatResult's saved percent and the text form of CompressionStatus. Every item is built in
 * memory except the one fromFile test that writes a real file.
 */
#include "features/compression/models/ImageItem.hpp"
#include "support/Printers.hpp"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace app;
using Status = CompressionStatus;



namespace {

// The name is the last path segment, so "/f/0.png" gives "0.png". The compressed size is set only
// when it is given.
ImageItem file(const QString& path, qint64 size, Status status = Status::pending,
               std::optional<qint64> compressed = std::nullopt) {
    return ImageItem(path, path.section('/', -1), size, status, compressed);
}

// Child i is "/f/i.png" at 10 bytes with statuses[i], so a folder's roll-up can be checked for any
// mix of statuses.
ImageItem folderOf(const QList<Status>& statuses) {
    QList<ImageItem> children;
    for (qsizetype i = 0; i < statuses.size(); ++i) {
        children.append(file(QStringLiteral("/f/%1.png").arg(i), 10, statuses[i]));
    }
    return ImageItem::fromFolder("/f", children);
}

}  // namespace

class ImageItemTest : public QObject {
    Q_OBJECT

private slots:
    void fromFileReadsNameAndSizeNow() {
        QTemporaryDir dir;
        QFile f(dir.filePath("photo.PNG"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 1500 bytes written to disk; fromFile must read this size, and the name keeps its
        // upper-case extension.
        f.write(QByteArray(1500, 'x'));
        f.close();
        const ImageItem item = ImageItem::fromFile(f.fileName());
        QCOMPARE(item.name(), QStringLiteral("photo.PNG"));
        QCOMPARE(item.sizeInBytes(), 1500);
        QCOMPARE(item.status(), Status::pending);
        QVERIFY(!item.isFolder());
        QVERIFY(item.children().isEmpty() && item.formatResults().isEmpty());
        QVERIFY(!item.compressedSizeInBytes() && !item.savedPercent() && !item.errorMessage());
    }

    void fromFileOfAMissingFileFails() {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ImageItem::fromFile("/nonexistent/gone.png"));
    }

    void folderTakesItsLastNonEmptySegmentAndChildrenSizes() {
        // The trailing slash leaves an empty last segment, so the name is "trip". The size is the
        // sum of the children, 100 + 23, counting the one in a subfolder too.
        const ImageItem folder = ImageItem::fromFolder("/photos/trip/", {file("/photos/trip/a.png", 100),
                                                                         file("/photos/trip/b/c.jpg", 23)});
        QCOMPARE(folder.name(), QStringLiteral("trip"));
        QCOMPARE(folder.sizeInBytes(), 123);
        QVERIFY(folder.isFolder());
        QVERIFY(!folder.isImage() && !folder.isJpeg());
    }

    void copyWithKeepsWhatIsNotGiven() {
        const FormatResult webp{"WEBP", 40, 100, false, false};
        // Designated fields set only what is named, and every other field is kept from the source
        // item.
        const ImageItem failed = file("/a.png", 100).copyWith(
            {.status = Status::failed, .errorMessage = QStringLiteral("Exception: boom")});
        const ImageItem completed =
            failed.copyWith({.status = Status::completed, .compressedSizeInBytes = 40, .savedPercent = 60,
                             .formatResults = QList<FormatResult>{webp}});
        QCOMPARE(completed.status(), Status::completed);
        QCOMPARE(completed.compressedSizeInBytes(), std::optional<qint64>(40));
        QCOMPARE(completed.savedPercent(), std::optional<int>(60));
        // No argument clears an optional field: the old failure stays.
        QCOMPARE(completed.errorMessage(), std::optional<QString>("Exception: boom"));
        QCOMPARE(completed.formatResults(), QList<FormatResult>{webp});
        QCOMPARE(completed.path(), QStringLiteral("/a.png"));
        QCOMPARE(completed.name(), QStringLiteral("a.png"));
        QCOMPARE(completed.sizeInBytes(), 100);

        // An empty argument copies the item unchanged.
        QCOMPARE(completed.copyWith({}), completed);
        const ImageItem marked = completed.copyWith({.status = Status::compressing});
        QCOMPARE(marked.savedPercent(), completed.savedPercent());
        QCOMPARE(marked.formatResults(), completed.formatResults());
    }

    void computedStatusRollsUpChildren_data() {
        QTest::addColumn<QList<Status>>("children");
        QTest::addColumn<Status>("expected");
        // Rules shown by the rows: no children counts as completed. Any compressing child, or a
        // pending child mixed with completed or failed ones, gives compressing. Completed and
        // failed together give failed, and only all-pending stays pending.
        QTest::newRow("no children") << QList<Status>{} << Status::completed;
        QTest::newRow("all pending") << QList<Status>{Status::pending, Status::pending} << Status::pending;
        QTest::newRow("one compressing") << QList<Status>{Status::completed, Status::compressing} << Status::compressing;
        QTest::newRow("completed and pending") << QList<Status>{Status::completed, Status::pending} << Status::compressing;
        QTest::newRow("completed and failed") << QList<Status>{Status::completed, Status::failed} << Status::failed;
        QTest::newRow("all completed") << QList<Status>{Status::completed, Status::completed} << Status::completed;
        QTest::newRow("failed and pending") << QList<Status>{Status::failed, Status::pending} << Status::compressing;
    }
    void computedStatusRollsUpChildren() {
        QFETCH(QList<Status>, children);
        QFETCH(Status, expected);
        QCOMPARE(folderOf(children).computedStatus(), expected);
    }

    void computedStatusLooksIntoNestedFolders() {
        // The inner folder's compressing child has to decide the outer result, so the roll-up
        // reaches past one level.
        const ImageItem inner = ImageItem::fromFolder("/f/in", {file("/f/in/a.png", 1, Status::compressing)});
        const ImageItem outer = ImageItem::fromFolder("/f", {file("/f/b.png", 1, Status::completed), inner});
        QCOMPARE(outer.computedStatus(), Status::compressing);
        // For a plain file, the computed status is its own status.
        QCOMPARE(file("/x.png", 1, Status::failed).computedStatus(), Status::failed);
    }

    void compressedTotalsOfAFolder() {
        const ImageItem none = ImageItem::fromFolder("/f", {file("/f/a.png", 2000), file("/f/b.png", 3000)});
        // No child has a compressed size, so the total is empty and shown as "-". The size of 5000
        // bytes is shown as "4.9 KB", since 5000 / 1024 ≈ 4.88.
        QCOMPARE(none.totalCompressedSizeInBytes(), std::optional<qint64>());
        QCOMPARE(none.compressedSizeFormatted(), QStringLiteral("-"));
        QCOMPARE(none.sizeFormatted(), QStringLiteral("4.9 KB"));

        const ImageItem some = ImageItem::fromFolder(
            "/f", {file("/f/a.png", 2000, Status::completed, 1024), file("/f/b.png", 3000)});
        // Only the completed child's 1024 counts. The pending child adds nothing, not even its
        // original size.
        QCOMPARE(some.totalCompressedSizeInBytes(), std::optional<qint64>(1024));
        QCOMPARE(some.compressedSizeFormatted(), QStringLiteral("1.0 KB"));
        QCOMPARE(some.totalSizeInBytes(), 5000);
    }

    void acceptsImagesByTheirLastExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("image");
        QTest::addColumn<bool>("jpeg");
        // Only the last extension matters, and case is ignored. ".png" alone is accepted, a
        // trailing dot leaves no extension, and heic and gif are refused.
        QTest::newRow("upper-case PNG") << "photo.PNG" << true << false;
        QTest::newRow("two dots") << "a.b.webp" << true << false;
        QTest::newRow("jpg") << "x.jpg" << true << true;
        QTest::newRow("JPEG") << "x.JPEG" << true << true;
        QTest::newRow("avif") << "x.avif" << true << false;
        QTest::newRow("no dot") << "photo" << false << false;
        QTest::newRow("heic") << "photo.heic" << false << false;
        QTest::newRow("gif") << "photo.gif" << false << false;
        QTest::newRow("extension only") << ".png" << true << false;
        QTest::newRow("trailing dot") << "photo.png." << false << false;
    }
    void acceptsImagesByTheirLastExtension() {
        QFETCH(QString, name);
        QFETCH(bool, image);
        QFETCH(bool, jpeg);
        const ImageItem item = file("/d/" + name, 1);
        QCOMPARE(item.isImage(), image);
        QCOMPARE(item.isJpeg(), jpeg);
        // The free function must agree with isImage for the same path.
        QCOMPARE(hasImageExtension("/d/" + name), image);
    }

    void formatResultSavedPercent_data() {
        QTest::addColumn<qint64>("original");
        QTest::addColumn<qint64>("compressed");
        QTest::addColumn<int>("expected");
        // The expected values are rounded (original − compressed) / original × 100. Growth from
        // 100 to 150 gives −50, a zero original gives 0 with no division, and 1000 to 995 is 0.5
        // %, which rounds to 1.
        QTest::newRow("grew") << qint64(100) << qint64(150) << -50;
        QTest::newRow("empty input") << qint64(0) << qint64(0) << 0;
        QTest::newRow("tie") << qint64(1000) << qint64(995) << 1;
    }
    void formatResultSavedPercent() {
        QFETCH(qint64, original);
        QFETCH(qint64, compressed);
        QFETCH(int, expected);
        QCOMPARE((FormatResult{"PNG", compressed, original, compressed > original, false}).getSavedPercent(), expected);
    }

    void statusHasItsTextForm() {
        // The text form is the type name, a dot, then the status name.
        QCOMPARE(toText(Status::pending), QStringLiteral("CompressionStatus.pending"));
        QCOMPARE(toText(Status::failed), QStringLiteral("CompressionStatus.failed"));
    }
};

QTEST_GUILESS_MAIN(ImageItemTest)
#include "ImageItemTest.moc"
