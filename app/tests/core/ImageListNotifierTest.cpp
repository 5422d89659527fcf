/*
 * Tests ImageListNotifier, the queue of images held in a ProviderContainer that is made fresh
 * before each test. addImages examines files and scans folders on worker threads and then replaces
 * the list: folders become one item holding all their images flat, and paths already queued at the
 * top are left out. Other tests cover updateImageByPath, removeImage, clearAll, the derived
 * totals, the run flags and destroying the container mid-scan. BusyPool holds every global-pool
 * worker so a test can prove that an add waits for the pool.
 */
#include "features/compression/providers/CompressionProviders.hpp"
#include "support/FileTree.hpp"
#include "support/Printers.hpp"
#include "support/TemporaryPreferenceStore.hpp"

#include <QSignalSpy>
#include <QTest>
#include <QSemaphore>
#include <QThreadPool>

#include <sys/stat.h>

#include <algorithm>

using namespace app;
using app::testing::await;
using app::testing::FileTree;
using Status = CompressionStatus;

namespace {

// Sorting lets comparisons ignore the order in which a scan found the files.
QStringList sortedPaths(const QList<ImageItem>& items) {
    QStringList paths;
    for (const ImageItem& item : items) {
        paths.append(item.path());
    }
    paths.sort();
    return paths;
}

// Keeps every worker of the global pool waiting until released (at the latest when it
// goes, which waits until each has let go), so that nothing given to the pool can run
// meanwhile.
class BusyPool {
public:
    // Starts one blocking task per pool thread. Each task waits on m_release and signals m_done,
    // so nothing queued later can run until release().
    BusyPool() : m_workers(QThreadPool::globalInstance()->maxThreadCount()) {
        for (int i = 0; i < m_workers; ++i) {
            QThreadPool::globalInstance()->start([this] {
                m_release.acquire();
                m_done.release();
            });
        }
    }
    // Waits until every task has signalled done, so none still refers to the semaphores once they
    // are destroyed.
    ~BusyPool() {
        release();
        m_done.acquire(m_workers);
    }
    // The flag lets a test release early without the destructor releasing a second time.
    void release() {
        if (!m_released) {
            m_release.release(m_workers);
            m_released = true;
        }
    }

private:
    QSemaphore m_release;
    QSemaphore m_done;
    int m_workers;
    bool m_released = false;
};

}  // namespace

class ImageListNotifierTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProviderContainer> m_container;

    ImageListNotifier& queue() { return m_container->get(imageListProvider); }
    QList<ImageItem> items() { return m_container->read(imageListProvider); }
    // Awaits the whole add, so the list is final when the next line reads it.
    void add(const QStringList& paths) { await(queue().addImages(paths)); }

private slots:
    void init() { m_container = std::make_unique<ProviderContainer>(); }
    void cleanup() { m_container.reset(); }

    void folderImagesAreQueuedFlatInOneFolderItem() {
        FileTree tree;
        tree.file("trip/a.png", 100);
        tree.file("trip/sub/b.JPG", 200);
        tree.file("trip/sub/deeper/c.webp", 300);
        // The hidden file counts because only the extension is checked. notes.txt (5000 bytes) and
        // the empty folder add nothing, so the size is 100 + 200 + 300 + 400 = 1000.
        tree.file("trip/.hidden.avif", 400);
        tree.file("trip/notes.txt", 5000);
        tree.folder("trip/empty");
        add({tree.path("trip")});

        QCOMPARE(items().size(), 1);
        const ImageItem folder = items().first();
        QVERIFY(folder.isFolder());
        QCOMPARE(folder.name(), QStringLiteral("trip"));
        QCOMPARE(folder.sizeInBytes(), 1000);
        QCOMPARE(folder.status(), Status::pending);
        QCOMPARE(sortedPaths(folder.children()),
                 (QStringList{tree.path("trip/.hidden.avif"), tree.path("trip/a.png"), tree.path("trip/sub/b.JPG"),
                              tree.path("trip/sub/deeper/c.webp")}));
        for (const ImageItem& child : folder.children()) {
            QVERIFY(!child.isFolder());
            QCOMPARE(child.name(), child.path().section('/', -1));
        }
    }

    void folderWithoutImagesAddsNothing() {
        FileTree tree;
        tree.file("docs/readme.txt");
        tree.file("docs/sub/photo.heic");
        // Set in advance, to show that an add that finds nothing leaves this flag alone.
        m_container->get(hasCompletedCompressionProvider).setState(true);
        QSignalSpy spy(&queue(), &StateHolderBase::changed);
        // Neither path holds an accepted image, so no item is made and no change is emitted.
        add({tree.path("docs"), tree.folder("nothing")});
        QVERIFY(items().isEmpty());
        QCOMPARE(spy.count(), 0);
        QCOMPARE(m_container->read(hasCompletedCompressionProvider), true);
    }

    void filesGivenDirectlyAreAcceptedByExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("photo.PNG") << "photo.PNG" << true;
        QTest::newRow("a.b.webp") << "a.b.webp" << true;
        QTest::newRow("x.jpeg") << "x.jpeg" << true;
        QTest::newRow("x.avif") << "x.avif" << true;
        QTest::newRow("photo") << "photo" << false;
        QTest::newRow("photo.heic") << "photo.heic" << false;
        QTest::newRow("photo.gif") << "photo.gif" << false;
    }
    void filesGivenDirectlyAreAcceptedByExtension() {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        FileTree tree;
        // A 64-byte file, which becomes the size the accepted item must report.
        add({tree.file(name, 64)});
        QCOMPARE(items().size(), accepted ? 1 : 0);
        if (accepted) {
            QCOMPARE(items().first().name(), name);
            QCOMPARE(items().first().sizeInBytes(), 64);
            QVERIFY(!items().first().isFolder());
        }
    }

    // Even files given directly are looked at on a worker: 5,000 of them kept the event
    // loop for most of 100 ms. The entries keep the order of the paths.
    void filesAreExaminedOffTheEventLoopInTheOrderGiven() {
        FileTree tree;
        const QString b = tree.file("b.png", 20);
        const QString a = tree.file("a.JPG", 10);
        const QString d = tree.file("d.avif", 30);
        const QString notes = tree.file("c.txt");
        tree.file("f/x.webp", 5);
        // While the pool is held, the add cannot examine anything, so turning the event loop must
        // leave the list empty.
        BusyPool pool;
        // The missing path and the .txt file are dropped, and the rest keep the given order: b, a,
        // d.
        auto adding = queue().addImages({b, a, tree.path("missing.png"), notes, d});
        QCoreApplication::processEvents();
        QVERIFY(items().isEmpty());
        pool.release();
        await(std::move(adding));
        // a and b are already at the top, so they are left out. Folder f is queued twice because
        // paths in one call are not compared with each other, giving b, a, d, f, f.
        add({tree.path("f"), a, tree.path("f"), b});
        QStringList paths;
        for (const ImageItem& item : items()) {
            paths << item.path();
        }
        QCOMPARE(paths, (QStringList{b, a, d, tree.path("f"), tree.path("f")}));
        // Index 1 is a (10 bytes) and index 3 is folder f, whose only image is 5 bytes.
        QCOMPARE(items()[1].sizeInBytes(), 10);
        QCOMPARE(items()[3].sizeInBytes(), 5);
    }

    void linkedFolderIsScannedButLinksInsideItAreSkipped() {
        FileTree tree;
        const QString realImage = tree.file("real/a.png");
        tree.file("scan/b.png");
        // A file link and a folder link inside "scan" must both be skipped, while the link given
        // directly at the top is followed.
        tree.link("scan/linked.png", realImage);
        tree.link("scan/linkedDir", tree.path("real"));
        const QString linkToReal = tree.link("linkToReal", tree.path("real"));

        add({linkToReal, tree.path("scan")});
        QCOMPARE(items().size(), 2);
        // The child's path runs through the link given, not through the real folder.
        QCOMPARE(sortedPaths(items()[0].children()), QStringList{linkToReal + "/a.png"});
        QCOMPARE(sortedPaths(items()[1].children()), QStringList{tree.path("scan/b.png")});
    }

    void pathsThatAreNeitherFileNorFolderAreSkipped() {
        FileTree tree;
        const QString fifo = tree.path("pipe.png");
        // A FIFO with an image extension is neither a regular file nor a folder, so it must be
        // skipped like the dangling link and the missing path.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString dangling = tree.link("dangling.png", tree.path("gone.png"));
        const QString good = tree.file("good.png");
        add({tree.path("missing.png"), fifo, dangling, good});
        QCOMPARE(sortedPaths(items()), QStringList{good});
    }

    void pathsAlreadyQueuedAtTheTopAreLeftOut() {
        FileTree tree;
        const QString a = tree.file("a.png");
        const QString b = tree.file("b.png");
        add({a});
        m_container->get(hasCompletedCompressionProvider).setState(true);

        QSignalSpy spy(&queue(), &StateHolderBase::changed);
        // Re-adding only a path that is already queued changes nothing: there is no signal and the
        // completed flag stays set.
        add({a});
        QCOMPARE(items().size(), 1);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(m_container->read(hasCompletedCompressionProvider), true);

        // A new path is appended, and its arrival clears the completed flag.
        add({a, b});
        QCOMPARE(sortedPaths(items()), (QStringList{a, b}));
        QCOMPARE(items().last().path(), b);
        QCOMPARE(m_container->read(hasCompletedCompressionProvider), false);
    }

    void newItemsAreNotComparedWithEachOtherOrWithFolderChildren() {
        FileTree tree;
        const QString inner = tree.file("f/a.png");
        add({tree.path("f")});
        // a.png inside folder f does not block adding it at the top, and both copies in this call
        // are kept.
        add({inner, inner});
        QCOMPARE(items().size(), 3);
        QCOMPARE(items()[1].path(), inner);
        QCOMPARE(items()[2].path(), inner);
    }

    void overlappingCallsSeeTheListAsItIsReplaced() {
        FileTree tree;
        for (int i = 0; i < 50; ++i) {
            // 50 images over 5 subfolders, so that the scans take long enough to overlap.
            tree.file(QStringLiteral("big/%1/img%2.png").arg(i % 5).arg(i));
        }
        const QString file = tree.file("single.jpg");
        // Both calls scan at the same time; whichever ends second must see the first's entry.
        auto first = queue().addImages({tree.path("big"), file});
        auto second = queue().addImages({tree.path("big")});
        await(std::move(first));
        await(std::move(second));
        // big appears once: whichever call ends second checks against the list that already holds
        // the other call's entry.
        QCOMPARE(sortedPaths(items()), (QStringList{tree.path("big"), file}));
        QCOMPARE(items().first().children().size(), 50);
    }

    void thousandsOfFilesInADeepTreeAreAllFound() {
        FileTree tree;
        QString folder = QStringLiteral("deep");
        // 30 nested levels, each with 100 one-byte images and a .txt file, so 3000 images and 3000
        // bytes in total.
        for (int depth = 0; depth < 30; ++depth) {
            folder += QStringLiteral("/level%1").arg(depth);
            for (int i = 0; i < 100; ++i) {
                tree.file(QStringLiteral("%1/p%2.png").arg(folder).arg(i), 1);
            }
            tree.file(folder + "/skip.txt", 1);
        }
        add({tree.path("deep")});
        QCOMPARE(items().size(), 1);
        QCOMPARE(items().first().children().size(), 3000);
        QCOMPARE(items().first().sizeInBytes(), 3000);
    }

    void nameThatIsNotUtf8IsSkippedAndTheRestKept() {
        FileTree tree;
        // Creates a file whose name is stored as raw bytes that are not valid UTF-8. It must be
        // logged and skipped, while its sibling is kept.
        tree.rawNamedFile("mixed", QByteArray("bad\xff\xfe.png"));
        const QString good = tree.file("mixed/good.png");
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Skipping a file whose name is not valid UTF-8: "));
        add({tree.path("mixed")});
        QCOMPARE(items().size(), 1);
        QCOMPARE(sortedPaths(items().first().children()), QStringList{good});
    }

    void updateByPathReplacesAChildAndLeavesTheFolderAsItWas() {
        FileTree tree;
        const QString loose = tree.file("loose.png", 50);
        tree.file("f/a.png", 100);
        const QString b = tree.file("f/b.png", 200);
        add({loose, tree.path("f")});
        const ImageItem folderBefore = items()[1];
        const ImageItem child = *std::ranges::find_if(folderBefore.children(), [&](const ImageItem& c) { return c.path() == b; });

        QSignalSpy spy(&queue(), &StateHolderBase::changed);
        const ImageItem done = child.copyWith({.status = Status::completed, .compressedSizeInBytes = 80, .savedPercent = 60});
        // Replacing a child inside a folder emits exactly one change.
        queue().updateImageByPath(b, done);
        QCOMPARE(spy.count(), 1);

        const ImageItem folderAfter = items()[1];
        // The folder's own status and compressed size stay as they were. Only computedStatus
        // reflects the completed child next to the pending one.
        QCOMPARE(folderAfter.status(), Status::pending);
        QCOMPARE(folderAfter.compressedSizeInBytes(), std::optional<qint64>());
        QCOMPARE(folderAfter.sizeInBytes(), folderBefore.sizeInBytes());
        QCOMPARE(folderAfter.children().size(), 2);
        QVERIFY(folderAfter.children().contains(done));
        QCOMPARE(folderAfter.computedStatus(), Status::compressing);
        // The loose item at index 0 is untouched.
        QCOMPARE(items()[0], ImageItem::fromFile(loose));

        queue().updateImageByPath(loose, items()[0].copyWith({.status = Status::failed}));
        QCOMPARE(items()[0].status(), Status::failed);
    }

    void removeImageIgnoresIndexesOutsideTheList_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("remaining");
        QTest::newRow("first") << 0 << 1;
        QTest::newRow("last") << 1 << 1;
        // Indexes below 0 or at the size leave the list unchanged.
        QTest::newRow("negative") << -1 << 2;
        QTest::newRow("past the end") << 2 << 2;
    }
    void removeImageIgnoresIndexesOutsideTheList() {
        QFETCH(int, index);
        QFETCH(int, remaining);
        FileTree tree;
        const QString a = tree.file("a.png");
        const QString b = tree.file("b.png");
        add({a, b});
        queue().removeImage(index);
        QCOMPARE(items().size(), remaining);
        if (remaining == 1) {
            // Removing index 0 leaves b, and removing index 1 leaves a.
            QCOMPARE(items().first().path(), index == 0 ? b : a);
        }
        queue().clearAll();
        QVERIFY(items().isEmpty());
    }

    void totalsFollowTheQueue() {
        FileTree tree;
        QCOMPARE(m_container->read(totalOriginalSizeProvider), 0);
        QCOMPARE(m_container->read(totalCompressedSizeProvider), 0);
        QCOMPARE(m_container->read(totalSavedPercentProvider), 0);

        const QString a = tree.file("a.png", 1000);
        const QString b = tree.file("f/b.png", 2000);
        const QString c = tree.file("f/c.png", 3000);
        add({a, tree.path("f")});
        QCOMPARE(m_container->read(totalOriginalSizeProvider), 6000);
        // With nothing compressed, the compressed total equals the original total, and saved is 0.
        QCOMPARE(m_container->read(totalCompressedSizeProvider), 6000);
        QCOMPARE(m_container->read(totalSavedPercentProvider), 0);

        // These replace a at the top and b and c inside folder f, each found by its path.
        queue().updateImageByPath(a, ImageItem::fromFile(a).copyWith({.status = Status::completed, .compressedSizeInBytes = 400}));
        queue().updateImageByPath(b, ImageItem::fromFile(b).copyWith({.status = Status::completed, .compressedSizeInBytes = 500}));
        queue().updateImageByPath(c, ImageItem::fromFile(c).copyWith({.status = Status::failed}));
        // A failed child counts its original size.
        QCOMPARE(m_container->read(totalCompressedSizeProvider), 400 + 500 + 3000);
        QCOMPARE(m_container->read(totalSavedPercentProvider), 35);  // 2100 / 6000

        // Removes folder f, leaving only a at 1000 bytes.
        queue().removeImage(1);
        queue().updateImageByPath(a, ImageItem::fromFile(a).copyWith({.compressedSizeInBytes = 1500}));
        // a still has pending status but now carries 1500 bytes, and the total uses it: (1000 −
        // 1500) / 1000 = −50 %.
        QCOMPARE(m_container->read(totalSavedPercentProvider), -50);
    }

    void containerGoneDuringAScanIsSafe() {
        FileTree tree;
        for (int i = 0; i < 500; ++i) {
            tree.file(QStringLiteral("many/%1/p%2.png").arg(i % 10).arg(i), 1);
        }
        auto adding = queue().addImages({tree.path("many")});
        // The container goes while the scan is still running on a worker.
        m_container.reset();
        // Lets the scan finish, so that its completion is queued before the event loop turns.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();  // the scan's end must not touch the freed holder
        QCoreApplication::processEvents();
    }

    void runFlagsStartCleared() {
        // A fresh container starts with no run in progress, zero progress, no output path and the
        // completed flag cleared.
        QCOMPARE(m_container->read(isCompressingProvider), false);
        QCOMPARE(m_container->read(compressionProgressProvider), 0.0);
        QCOMPARE(m_container->read(lastOutputPathProvider), std::optional<QString>());
        QCOMPARE(m_container->read(hasCompletedCompressionProvider), false);
    }
};

QTEST_GUILESS_MAIN(ImageListNotifierTest)
#include "ImageListNotifierTest.moc"
