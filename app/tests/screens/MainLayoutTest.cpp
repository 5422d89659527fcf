/*
 * Tests the main window layout: the pure drop classifier, the sidebar's selection and looks, the
 * overlay during drags, and what a drop queues. Most tests use a Layout helper that owns its own
 * provider container and a window-sized root widget. Navigation goes through the
 * selectedNavIndexProvider state or through real clicks on sidebar items. Drags are simulated by
 * sending enter, leave and drop events straight to the layout's content area. Results are read
 * back from the image list provider and the snack bar presenter, with QTRY waits where a worker
 * fills the queue later.
 */
#include "core/state/ProviderContainer.hpp"
#include "features/compression/providers/CompressionProviders.hpp"
#include "features/navigation/models/WindowDrop.hpp"
#include "features/navigation/providers/NavigationProviders.hpp"
#include "features/navigation/screens/AppSidebar.hpp"
#include "features/navigation/screens/DropOverlay.hpp"
#include "features/navigation/screens/MainAppLayout.hpp"
#include "features/navigation/screens/SidebarItem.hpp"
#include "screens/support/ScreenTestScope.hpp"
#include "screens/support/TestMain.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/widgets/SnackBar.hpp"
#include "shared/widgets/TutorialKeys.hpp"
#include "support/FileTree.hpp"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace app;
using namespace app::testing;

namespace {

// Keeps only the part after the last slash of each path. A path without a slash stays whole, since
// lastIndexOf gives −1 and mid then starts at 0.
QStringList names(const QStringList& paths) {
    QStringList result;
    for (const QString& path : paths) {
        result.append(path.mid(path.lastIndexOf('/') + 1));
    }
    return result;
}

// The layout with its own container on a window-sized widget.
struct Layout {
    // The snack bar is hosted on root so bars raised by drops have a widget to appear in. The
    // layout is a child of root and sized to match it.
    explicit Layout(ScreenTestScope& scope) {
        scope.install(container);
        container.get(snackBarProvider).setHost(&root);
        root.resize(1100, 750);
        layout = new MainAppLayout(container, &root);
        layout->resize(root.size());
        root.show();
    }
    // Changes screens by setting the provider state directly, bypassing the sidebar.
    void select(int index) { container.get(selectedNavIndexProvider).setState(index); }
    int selected() { return container.read(selectedNavIndexProvider); }
    QStringList queued() {
        QStringList paths;
        for (const ImageItem& item : container.read(imageListProvider)) {
            paths.append(item.path());
        }
        return paths;
    }
    // The mime data is kept in a member so it outlives the enter event and can be reused by the
    // drop event that follows.
    void dragEnter(const QStringList& paths) {
        m_mime = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : paths) {
            urls.append(QUrl::fromLocalFile(path));
        }
        m_mime->setUrls(urls);
        QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, m_mime.get(), Qt::LeftButton, Qt::NoModifier);
        // Events go straight to the content area, without the platform's drag machinery.
        QApplication::sendEvent(layout->contentArea(), &enter);
    }
    void dragLeave() {
        QDragLeaveEvent leave;
        QApplication::sendEvent(layout->contentArea(), &leave);
    }
    // A drop is always preceded by its own enter event, as in a real drag.
    void drop(const QStringList& paths) {
        dragEnter(paths);
        QDropEvent drop(QPointF(300, 300), Qt::CopyAction, m_mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(layout->contentArea(), &drop);
    }

    ProviderContainer container;
    // Declared after the container, so it is destroyed first. It takes the layout child with it
    // while the container the layout was built on still exists.
    QWidget root;
    MainAppLayout* layout = nullptr;

private:
    std::unique_ptr<QMimeData> m_mime;
};

// The content is not an image. The drop rule goes only by name, so any file will do.
void writeFile(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not really an image, but a file");
}

}  // namespace

class MainLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::apply(*qApp); }

    void theDropRuleKeepsPngAndJpegNames_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<bool>("ignored");
        // Endings are matched regardless of case.
        QTest::newRow("upper-case JPG") << QStringList{"/p/IMG_1.JPG"} << QStringList{"/p/IMG_1.JPG"} << false;
        // Any dropped path that is not kept sets ignoredAny, even when other paths are kept.
        QTest::newRow("png and webp") << QStringList{"/p/a.png", "/p/b.webp"} << QStringList{"/p/a.png"} << true;
        // Kept paths keep the order in which they were dropped.
        QTest::newRow("jpeg in order") << QStringList{"/p/z.jpeg", "/p/a.Png"} << QStringList{"/p/z.jpeg", "/p/a.Png"} << false;
        QTest::newRow("a folder") << QStringList{"/p/Holiday"} << QStringList{} << true;
        // Classification here reads only the name, so "x.png" is kept whatever it is on disk.
        QTest::newRow("a folder named x.png") << QStringList{"/p/x.png"} << QStringList{"/p/x.png"} << false;
        // Only the last segment's ending counts; a dot in a parent folder does not.
        QTest::newRow("dot in a folder, not in the name") << QStringList{"/p.png/readme"} << QStringList{} << true;
        // The final ending decides, so "a.png.txt" is not kept.
        QTest::newRow("double ending") << QStringList{"/p/a.png.txt"} << QStringList{} << true;
        // An empty drop keeps nothing and ignores nothing.
        QTest::newRow("nothing") << QStringList{} << QStringList{} << false;
    }
    void theDropRuleKeepsPngAndJpegNames() {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, kept);
        QFETCH(bool, ignored);
        const WindowDrop drop = classifyWindowDrop(paths);
        QCOMPARE(drop.kept, kept);
        QCOMPARE(drop.ignoredAny, ignored);
    }

    void aStartShowsCompressWithoutDropTarget() {
        ScreenTestScope scope;
        Layout app(scope);
        QCOMPARE(app.layout->sidebar()->selectedIndex(), 0);
        QVERIFY(app.layout->sidebar()->item(0)->isSelected());
        QCOMPARE(app.layout->contentScreen()->objectName(), QStringLiteral("mainScreen"));
        // On Compress with an empty queue the drop target is inactive: no overlay is shown and the
        // content area refuses drops.
        QVERIFY(!app.layout->isDropTargetActive());
        QVERIFY(!app.layout->overlay()->isVisible());
        QVERIFY(!app.layout->contentArea()->acceptDrops());
        // The Watch entry carries the tutorial's key.
        QCOMPARE(app.container.get(tutorialKeysProvider).watchFoldersNavKey.widget(), app.layout->sidebar()->item(1));
    }

    void tapsSelectEntriesAndRecreateTheirScreens() {
        ScreenTestScope scope;
        Layout app(scope);
        QSignalSpy tapped(app.layout->sidebar(), &AppSidebar::itemSelected);
        QTest::mouseClick(app.layout->sidebar()->item(3), Qt::LeftButton);
        QCOMPARE(app.selected(), 3);
        // The QPointer becomes null when the screen is deleted, which shows that leaving a screen
        // disposes of it.
        QPointer<QWidget> firstFeedback = app.layout->contentScreen();
        QCOMPARE(firstFeedback->objectName(), QStringLiteral("feedbackScreen"));
        QTRY_VERIFY(firstFeedback->isVisible());
        QVERIFY(app.layout->sidebar()->item(3)->isSelected());
        QVERIFY(!app.layout->sidebar()->item(0)->isSelected());

        QTest::mouseClick(app.layout->sidebar()->item(0), Qt::LeftButton);
        QTRY_VERIFY(!firstFeedback);  // the screen left is disposed
        // Returning builds a fresh screen of the same kind.
        QTest::mouseClick(app.layout->sidebar()->item(3), Qt::LeftButton);
        QVERIFY(app.layout->contentScreen() != nullptr);
        QCOMPARE(app.layout->contentScreen()->objectName(), QStringLiteral("feedbackScreen"));

        // Tapping the selected entry again reports it and changes nothing visible.
        QPointer<QWidget> shown = app.layout->contentScreen();
        QTest::mouseClick(app.layout->sidebar()->item(3), Qt::LeftButton);
        // There are four itemSelected signals: the three earlier clicks and this repeated one. The
        // repeat re-reports index 3 but keeps the same screen object.
        QCOMPARE(tapped.count(), 4);
        QCOMPARE(tapped.last().first().toInt(), 3);
        QCOMPARE(app.layout->contentScreen(), shown.data());
    }

    void anIndexOutsideTheTableShowsCompressAndHighlightsNothing() {
        ScreenTestScope scope;
        Layout app(scope);
        // Index 7 is past the five entries, so the layout falls back to the Compress screen and
        // highlights no entry.
        app.select(7);
        QCOMPARE(app.layout->contentScreen()->objectName(), QStringLiteral("mainScreen"));
        for (int index = 0; index < 5; ++index) {
            QVERIFY(!app.layout->sidebar()->item(index)->isSelected());
        }
    }

    void theEntriesHaveTheirLooks() {
        ScreenTestScope scope;
        Layout app(scope);
        SidebarItem* selected = app.layout->sidebar()->item(0);
        SidebarItem* plain = app.layout->sidebar()->item(2);
        // The selected entry has a filled icon, icon and label in the primary colour, and a ground
        // tinted at about 15% alpha. An unselected one has an outlined icon at 70%, its label at
        // 85%, and a fully transparent ground.
        QCOMPARE(selected->iconStyle(), QStringLiteral("filled"));
        QCOMPARE(selected->iconColor().rgba(), AppTheme::kPrimary);
        QCOMPARE(selected->labelColor().rgba(), AppTheme::kPrimary);
        QVERIFY(qAbs(selected->groundColor().alphaF() - 0.15) < 0.01);
        QCOMPARE(plain->iconStyle(), QStringLiteral("outlined"));
        QVERIFY(qAbs(plain->iconColor().alphaF() - 0.70) < 0.01);
        QVERIFY(qAbs(plain->labelColor().alphaF() - 0.85) < 0.01);
        QCOMPARE(plain->groundColor().alpha(), 0);
        QCOMPARE(app.layout->sidebar()->width(), 240);
        QStringList labels;
        for (int index = 0; index < 5; ++index) {
            labels.append(app.layout->sidebar()->item(index)->label());
        }
        QCOMPARE(labels, (QStringList{"Compress", "Watch", "History", "Feedback", "Settings"}));
        // Hover tints an entry that is not selected.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(plain, &enter);
        QVERIFY(plain->isHovered());
        QVERIFY(qAbs(plain->groundColor().alphaF() - 0.05) < 0.01);
    }

    void dragsShowAndHideTheOverlay() {
        ScreenTestScope scope;
        Layout app(scope);
        // On History (index 2) with nothing queued, the drop target is active, unlike on Compress.
        app.select(2);
        QVERIFY(app.layout->isDropTargetActive());
        app.dragEnter({QStringLiteral("/tmp/a.png")});
        QVERIFY(app.layout->isDragging());
        QVERIFY(app.layout->overlay()->isVisible());
        // The overlay covers the whole content area.
        QCOMPARE(app.layout->overlay()->geometry(), app.layout->contentArea()->rect());
        // Leaving without a drop hides the overlay and changes nothing else: same screen, empty
        // queue, no snack bar.
        app.dragLeave();
        QVERIFY(!app.layout->overlay()->isVisible());
        QCOMPARE(app.selected(), 2);
        QVERIFY(app.queued().isEmpty());
        QVERIFY(!app.container.get(snackBarProvider).isShowing());
    }

    void windowDropsQueueTheKeptFilesAndTellWhatWasIgnored_data() {
        QTest::addColumn<int>("screen");
        QTest::addColumn<QStringList>("files");    // made in the temporary folder ("/" ends a folder)
        QTest::addColumn<QStringList>("queued");   // names
        QTest::addColumn<bool>("snackBar");
        QTest::addColumn<int>("selectedAfter");
        // History with one JPG: the file is queued, no bar appears, and the layout switches to
        // Compress (index 0).
        QTest::newRow("upper-case JPG on History") << 2 << QStringList{"IMG_1.JPG"} << QStringList{"IMG_1.JPG"} << false << 0;
        // Watch: the PNG is queued, the WebP raises the error bar, and the layout still switches
        // to Compress.
        QTest::newRow("PNG and WebP on Watch") << 1 << QStringList{"a.png", "b.webp"} << QStringList{"a.png"} << true << 0;
        // Settings with only a folder: nothing is queued, the bar shows and the selection stays at
        // 4.
        QTest::newRow("only a folder on Settings") << 4 << QStringList{"Holiday/"} << QStringList{} << true << 4;
        // A folder named x.png passes the name rule and is queued, with no bar.
        QTest::newRow("a folder named x.png") << 3 << QStringList{"x.png/"} << QStringList{"x.png"} << false << 0;
    }
    void windowDropsQueueTheKeptFilesAndTellWhatWasIgnored() {
        QFETCH(int, screen);
        QFETCH(QStringList, files);
        QFETCH(QStringList, queued);
        QFETCH(bool, snackBar);
        QFETCH(int, selectedAfter);
        ScreenTestScope scope;
        // Files are made under the scope's temporary home. Each folder entry gets one inside.png
        // so the folder is not empty.
        const QString folder = scope.home() + QStringLiteral("/drops");
        QDir().mkpath(folder);
        QStringList paths;
        for (const QString& name : files) {
            if (name.endsWith('/')) {
                const QString dir = folder + '/' + name.chopped(1);
                QDir().mkpath(dir);
                writeFile(dir + QStringLiteral("/inside.png"));
                paths.append(dir);
            } else {
                writeFile(folder + '/' + name);
                paths.append(folder + '/' + name);
            }
        }
        // The layout is built only after the files exist on disk.
        Layout app(scope);
        app.select(screen);
        app.drop(paths);
        // A completed drop ends the dragging state.
        QVERIFY(!app.layout->isDragging());
        QCOMPARE(app.selected(), selectedAfter);
        // The bar comes with the drop itself; the queue fills later, from a worker, and by
        // then a bar of the tests' short durations may be gone again.
        SnackBarPresenter& bar = app.container.get(snackBarProvider);
        QCOMPARE(bar.isShowing(), snackBar);
        if (snackBar) {
            QCOMPARE(bar.currentText(), QStringLiteral("Some files were ignored. Only PNG and JPEG are supported."));
            QCOMPARE(bar.currentKind(), std::optional(SnackBarKind::error));
        }
        // Names are compared because the full paths carry the temporary folder.
        QTRY_COMPARE(names(app.queued()), queued);
        if (!queued.isEmpty()) {
            // The queue is not empty: the drop target stays on Compress too.
            QTRY_VERIFY(app.layout->isDropTargetActive());
        }
    }

    void theOutputFolderIsTestedAfterTheFirstFrame() {
        // Building the layout alone triggers the folder check; the test asks for nothing else.
        ScreenTestScope scope;
        Layout app(scope);
        // The default folder below the (temporary) home is made and stored.
        QTRY_VERIFY(QDir(scope.home() + QStringLiteral("/Pictures/Sablefin/Output")).exists());
    }
};

SABLEFIN_TEST_MAIN(MainLayoutTest)
#include "MainLayoutTest.moc"
