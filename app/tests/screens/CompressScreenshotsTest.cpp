/*
 * Renders screenshots of the Compress screen's states by building the whole application layout in
 * a CompressFixture window and then writing state straight into the providers, so no engine runs.
 * App owns the fixture and the layout. Tests add files through the fixture, read the resulting
 * queue back, and replace rows by path with set(). They also drive flags such as progress and
 * completion so the screen shows each state. shoot() waits for thumbnails before saving.
 * shootWithDialog() pastes the open info dialog over a dimmed grab of the window, because a plain
 * window grab leaves it out.
 */
#include <QDialog>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#ifndef Q_MOC_RUN
#include "features/compression/providers/CompressionProviders.hpp"
#include "features/compression/screens/EmptyState.hpp"
#include "features/compression/screens/MainScreen.hpp"
#include "features/compression/screens/QueueListModel.hpp"
#include "features/compression/screens/QueueListView.hpp"
#include "features/navigation/screens/MainAppLayout.hpp"
#include "features/settings/providers/SettingsProviders.hpp"
#include "features/tutorial/screens/CoachMarkOverlay.hpp"
#include "screens/support/CompressFixture.hpp"
#include "screens/support/Screenshots.hpp"
#include "screens/support/TestMain.hpp"
#include "shared/thumbnails/ThumbnailCache.hpp"
#include "shared/widgets/DropZone.hpp"
#include "support/TestImages.hpp"
#endif

using namespace app;
using Status = CompressionStatus;
using Json = nlohmann::ordered_json;

namespace {

// The whole application's layout (sidebar and Compress screen) in the fixture's window.
struct App {
    // Owns the window, the provider container and the temporary file tree that every helper below
    // reads from.
    testing::CompressFixture fixture;
    // Parented to the fixture's window, so the window deletes it.
    MainAppLayout* layout = nullptr;

    explicit App(testing::CompressFixture::Options options = {}) : fixture(std::move(options)) {
        // The layout is built on the fixture's container, so provider changes made by the tests
        // show up in it.
        layout = new MainAppLayout(*fixture.container, &fixture.window);
        fixture.window.layout()->addWidget(layout);
        fixture.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
        // Lets pending layout and paint events run before the first shot or lookup.
        fixture.settle();
    }

    // Returns null when the layout's content screen is not a MainScreen, which emptyStates checks
    // before using it.
    MainScreen* screen() const { return qobject_cast<MainScreen*>(layout->contentScreen()); }

    // Waits for every preview on screen, then writes the window.
    void shoot(const QString& name) {
        // Settles once so newly shown rows ask for their previews. Waits until the thumbnail cache
        // has none pending, then settles again so the decoded previews are painted before the
        // grab.
        fixture.settle();
        QTRY_COMPARE(fixture.container->get(thumbnailCacheProvider).pendingCount(), 0);
        fixture.settle();
        testing::saveScreenshot(&fixture.window, name);
    }

    // The window with its open dialog drawn over it, dimmed as a modal dialog is seen.
    void shootWithDialog(const QString& name) {
        QDialog* dialog = nullptr;
        // Polls until a dialog named infoDialog exists and is visible; the assignment inside the
        // condition keeps the pointer for the grab.
        QTRY_VERIFY((dialog = fixture.window.findChild<QDialog*>("infoDialog")) && dialog->isVisible());
        fixture.settle();
        // The window grab does not contain the dialog, which is its own window, so the two are
        // composed by hand.
        QPixmap shot = fixture.window.grab();
        QPainter painter(&shot);
        // Alpha 80 of 255 darkens the window about as a modal backdrop would.
        painter.fillRect(shot.rect(), QColor(0, 0, 0, 80));
        const QPixmap box = dialog->grab();
        // Centres the dialog: a 400-wide dialog on an 1100-wide shot is drawn from x = (1100 -
        // 400) / 2 = 350.
        painter.drawPixmap((shot.width() - box.width()) / 2, (shot.height() - box.height()) / 2, box);
        painter.end();
        // saveScreenshot takes a widget, so the composed pixmap is shown in a label of exactly its
        // size.
        QLabel frame;
        frame.setPixmap(shot);
        frame.resize(shot.size());
        testing::saveScreenshot(&frame, name);
        // Closes the dialog so the next shootWithDialog cannot find a stale infoDialog.
        dialog->close();
        fixture.settle();
    }

    // Writes count 320x213 images whose format cycles by index. For example, count 5 gives
    // photo-1.png, photo-2.jpg, photo-3.webp, photo-4.png and photo-5.jpg. With a folder they go
    // under that subfolder, and the paths are returned in order.
    QStringList photos(int count, const QString& folder = QString()) {
        QStringList paths;
        const char* kinds[] = {"PNG", "JPEG", "WEBP"};
        const char* extensions[] = {"png", "jpg", "webp"};
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("%1photo-%2.%3")
                                     .arg(folder.isEmpty() ? QString() : folder + QLatin1Char('/'))
                                     .arg(i + 1)
                                     .arg(QLatin1String(extensions[i % 3]));
            paths << testing::writeTestImage(fixture.tree.path(name), kinds[i % 3], 320, 213);
        }
        return paths;
    }

    // Replaces the queued item that has the same path, so the item must have come from queue() or
    // from a folder's children.
    void set(const ImageItem& item) { fixture.container->get(imageListProvider).updateImageByPath(item.path(), item); }
    QList<ImageItem> queue() const { return fixture.container->read(imageListProvider); }
};

// One stored history record; the output path is built as /out/ followed by the file name.
Json historyEntry(const char* name, qint64 original, qint64 compressed, int percent) {
    return Json{{"fileName", name},        {"filePath", std::string("/out/") + name},
                {"originalSize", original}, {"compressedSize", compressed},
                {"savedPercent", percent}, {"timestamp", "2026-01-02T10:00:00.000"},
                {"preset", "balanced"},    {"quality", 70}};
}

// Fields go in the order format, compressed bytes, original bytes, the size-increased flag, then
// the alpha flag.
FormatResult result(const char* format, qint64 compressed, qint64 original, bool increased = false,
                    bool alpha = false) {
    return {QString::fromLatin1(format), compressed, original, increased, alpha};
}

}  // namespace

class CompressScreenshotsTest : public QObject {
    Q_OBJECT

private slots:
    void emptyStates() {
        {
            App app;
            QVERIFY(app.screen());
            app.shoot(QStringLiteral("compress-empty"));
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(app.fixture.tree.file("a.png"))});
            // A synthetic drag enter gives the drop zone its dragging look without a real drag
            // session.
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(app.screen()->emptyState()->dropZone(), &enter);
            app.shoot(QStringLiteral("compress-empty-dragging"));
            // Ends the drag state before the app is torn down.
            QDragLeaveEvent leave;
            QApplication::sendEvent(app.screen()->emptyState()->dropZone(), &leave);
        }
        // With an empty queue and seeded history, the empty state shows the recent results.
        App app({.history = Json::array({historyEntry("beach.webp", 2400000, 610000, 75),
                                         historyEntry("logo.png", 48000, 31000, 35),
                                         historyEntry("portrait.avif", 3100000, 420000, 86)})});
        app.shoot(QStringLiteral("compress-empty-history"));
    }

    void readyWithTheJpegWarning() {
        App app({.settings = Json{{"targetFormats", {"webp", "png"}}}});
        // Five loose photos plus the Holiday folder of twelve, added together as six queue
        // entries.
        QStringList paths = app.photos(5);
        app.photos(12, QStringLiteral("Holiday"));
        paths << app.fixture.tree.path("Holiday");
        app.fixture.add(paths);
        app.shoot(QStringLiteral("compress-ready"));
        auto* info = app.screen()->findChild<QWidget*>("jpegWarningInfoButton");
        // Opens the info dialog that shootWithDialog waits for.
        testing::click(info);
        app.shootWithDialog(QStringLiteral("compress-jpeg-dialog"));
    }

    void compressingAndDone() {
        App app({.settings = Json{{"targetFormats", {"webp", "avif"}}}});
        QStringList paths = app.photos(6);
        app.photos(8, QStringLiteral("Holiday"));
        // The folder goes in at index 2, which queue[2].children() relies on below; loose photos
        // take the other six slots.
        paths.insert(2, app.fixture.tree.path("Holiday"));
        app.fixture.add(paths);
        QList<ImageItem> queue = app.queue();
        // Takes the smallest format size as the row's size. For example, size 1000 with WEBP 420
        // and AVIF 310 gives 310 and saves 100 - 31 = 69. The results must not be empty because
        // first() is read.
        const auto completed = [](const ImageItem& item, QList<FormatResult> results) {
            qint64 smallest = results.first().compressedBytes;
            for (const FormatResult& r : results) {
                smallest = std::min(smallest, r.compressedBytes);
            }
            return item.copyWith({.status = Status::completed,
                                  .compressedSizeInBytes = smallest,
                                  .savedPercent = 100 - static_cast<int>(smallest * 100 / item.sizeInBytes()),
                                  .formatResults = results});
        };
        const qint64 size0 = queue[0].sizeInBytes();
        // Row 0 finished with two formats, row 1 still running.
        app.set(completed(queue[0], {result("WEBP", size0 * 42 / 100, size0), result("AVIF", size0 * 31 / 100, size0)}));
        app.set(queue[1].copyWith({.status = Status::compressing}));
        const ImageItem folder = queue[2];
        // The folder's first three children finish at half size (50% saved) and the fourth is in
        // progress, so the folder looks partly done.
        for (int i = 0; i < 3; ++i) {
            const ImageItem& child = folder.children()[i];
            app.set(completed(child, {result("WEBP", child.sizeInBytes() / 2, child.sizeInBytes())}));
        }
        app.set(folder.children()[3].copyWith({.status = Status::compressing}));
        // Sets the compressing flag and 40% progress directly, together with an output path, so
        // the screen shows its running state.
        app.fixture.container->get(lastOutputPathProvider).setState(app.fixture.tree.folder("Output"));
        app.fixture.container->get(isCompressingProvider).setState(true);
        app.fixture.container->get(compressionProgressProvider).setState(0.4);
        app.shoot(QStringLiteral("compress-compressing"));

        // Done: every kind of result a row can show.
        queue = app.queue();
        const qint64 size1 = queue[1].sizeInBytes();
        // The smallest result is 56%, so 44% is saved; the JPG carries the alpha flag and the PNG
        // the size-increased flag at 137%.
        app.set(completed(queue[1], {result("WEBP", size1 * 56 / 100, size1), result("JPG", size1 * 61 / 100, size1, false, true),
                                     result("PNG", size1 * 137 / 100, size1, true)}));
        const ImageItem doneFolder = app.queue()[2];  // named: the loop must not outlive a temporary list
        // Only the children not finished above are completed, at a third of their size.
        for (const ImageItem& child : doneFolder.children()) {
            if (child.status() != Status::completed) {
                app.set(completed(child, {result("WEBP", child.sizeInBytes() / 3, child.sizeInBytes())}));
            }
        }
        // Row 3 is the failed row whose badge is clicked below.
        app.set(queue[3].copyWith({.status = Status::failed,
                                   .errorMessage = QStringLiteral("Compression failed for format avif")}));
        // Row 4 grew to 113% of its size, so savedPercent is -13, with no per-format results.
        app.set(queue[4].copyWith({.status = Status::completed, .compressedSizeInBytes = queue[4].sizeInBytes() * 113 / 100,
                                   .savedPercent = -13}));
        const qint64 size5 = queue[5].sizeInBytes();
        app.set(completed(queue[5], {result("AVIF", size5 / 5, size5)}));
        const qint64 size6 = queue[6].sizeInBytes();
        app.set(completed(queue[6], {result("WEBP", size6 * 52 / 100, size6), result("AVIF", size6 * 28 / 100, size6)}));
        app.fixture.container->get(isCompressingProvider).setState(false);
        app.fixture.container->get(compressionProgressProvider).setState(0.0);
        // Clearing the compressing flag and setting the completed flag moves the screen to its
        // done view.
        app.fixture.container->get(hasCompletedCompressionProvider).setState(true);
        app.shoot(QStringLiteral("compress-done"));

        QueueListView* list = app.screen()->queueList();
        // Row 3's badge opens the failure dialog.
        QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, Qt::NoModifier, list->badgeRect(3).center());
        app.shootWithDialog(QStringLiteral("compress-failed-dialog"));
        // Row 1 holds the alpha-flagged JPG result, so its warning opens the transparency dialog.
        QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, Qt::NoModifier, list->alphaWarningRect(1).center());
        app.shootWithDialog(QStringLiteral("compress-transparency-dialog"));

        // The failed row reached with the keyboard carries the focus ring.
        QListView* rows = list->list();
        // Keyboard focus only lands in an active window, so the window is activated before
        // focusing the list.
        app.fixture.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&app.fixture.window));
        rows->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(rows->hasFocus());
        // Starting on the folder row, one Down key moves to the failed row 3.
        rows->setCurrentIndex(list->model().index(2));
        QTest::keyClick(rows, Qt::Key_Down);
        QCOMPARE(rows->currentIndex().row(), 3);
        app.shoot(QStringLiteral("compress-done-keyboard"));
    }

    void tutorialMarks() {
        // tutorialSeen false makes the coach-mark overlay appear on start.
        App app({.tutorialSeen = false});
        CoachMarkOverlay* overlay = nullptr;
        QTRY_VERIFY((overlay = app.fixture.window.findChild<CoachMarkOverlay*>()) && overlay->isVisible());
        // Waits for the mark to stop moving so the shot is not taken mid-animation.
        QTRY_VERIFY(!overlay->isMoving());
        app.shoot(QStringLiteral("tutorial-drop-zone"));
        // A click on the overlay advances to the next mark, checked by its identifier.
        QTest::mouseClick(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(overlay->currentIdentifier(), QStringLiteral("WatchFoldersNav"));
        QTRY_VERIFY(!overlay->isMoving());
        app.shoot(QStringLiteral("tutorial-watch-entry"));
        // Skipping closes the tour before the app is destroyed.
        testing::click(overlay->skipButton());
    }
};

SABLEFIN_TEST_MAIN(CompressScreenshotsTest)
#include "CompressScreenshotsTest.moc"
