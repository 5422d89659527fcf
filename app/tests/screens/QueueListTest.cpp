/*
 * Tests the compression queue list: the QueueListView header, the row badges, tooltips, Remove
 * buttons, result chips and info dialogs, the way QueueListModel applies a new queue, keyboard
 * handling, and the ThumbnailCache decoding previews off the UI thread. Most slots build a
 * Harness, which puts a view in the fixture's window and drives it from the real image-list
 * provider. Images are queued as real files, entries are replaced through updateImageByPath, and
 * render() hands the view the current queue before any rect or tooltip is read. Dialogs are found
 * on the window by the name infoDialog, and keyboard tests first give the list Tab focus inside an
 * active window.
 */
#include <QDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#ifndef Q_MOC_RUN
#include "features/compression/providers/CompressionProviders.hpp"
#include "features/compression/screens/QueueListModel.hpp"
#include "features/compression/screens/QueueListView.hpp"
#include "features/compression/screens/QueueRowLayout.hpp"
#include "screens/support/CompressFixture.hpp"
#include "screens/support/TestMain.hpp"
#include "shared/platform/PlatformProviders.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/thumbnails/ThumbnailCache.hpp"
#include "shared/thumbnails/ThumbnailDecoder.hpp"
#include "support/Await.hpp"
#include "support/Printers.hpp"
#include "support/TestImages.hpp"
#endif

#include <QProcess>

using namespace app;
using Status = CompressionStatus;

namespace {

// The queue list alone in a window, fed from the real queue holder.
struct Harness {
    testing::CompressFixture fixture;
    QueueListView* view = nullptr;

    Harness() {
        // The view is created with the fixture's window as parent and added to its layout, so the
        // window owns and deletes it.
        view = new QueueListView(*fixture.container, fixture.container->get(thumbnailCacheProvider), &fixture.window);
        fixture.window.layout()->addWidget(view);
        fixture.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
    }

    void render(bool compressing = false, std::optional<QString> output = std::nullopt) {
        // The view is handed a snapshot of the queue together with whether a run is in progress
        // and the output folder; tests call this after every change, and processEvents lets layout
        // and painting settle before rects are read.
        view->render({fixture.container->read(imageListProvider), compressing, std::move(output)});
        QApplication::processEvents();
    }
    QString add(const QString& name) {
        // Writes a 24 by 16 PNG into the fixture's temporary tree and queues it; the returned path
        // is what the queued entry's path() reports later.
        const QString path = testing::writeTestImage(fixture.tree.path(name), "PNG", 24, 16);
        fixture.add({path});
        return path;
    }
    // Replaces the queued entry that has the same path, the way a run reports its progress; the
    // folder test also uses it for the children of a folder entry.
    void set(const ImageItem& item) { fixture.container->get(imageListProvider).updateImageByPath(item.path(), item); }
    // Returns a copy of the entry at that row of the provider's queue, not the row shown in the
    // view.
    ImageItem entry(int row) { return fixture.container->read(imageListProvider).at(row); }
    QDialog* dialog() { return fixture.window.findChild<QDialog*>("infoDialog"); }
    QString dialogText(const char* name) { return dialog()->findChild<QLabel*>(name)->text(); }
    // Focus to the rows as Tab gives it; false when the window never got active.
    bool tabIntoList() {
        fixture.window.activateWindow();
        if (!QTest::qWaitForWindowActive(&fixture.window)) {
            return false;
        }
        // Focus is set with TabFocusReason rather than by a real Tab key press, so the result does
        // not depend on where the window's tab chain starts; qWaitFor polls until focus arrives or
        // times out.
        view->list()->setFocus(Qt::TabFocusReason);
        return QTest::qWaitFor([this] { return view->list()->hasFocus(); });
    }
    void clickIn(const QRect& rect) {
        QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }
    // A real tooltip request at `at` in the viewport.
    QString toolTip(QPoint at) {
        QWidget* viewport = view->list()->viewport();
        // A synthetic QHelpEvent goes through the viewport's own event handling the way a hover
        // would; the answer is read back from QToolTip and is empty when none is showing.
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
};

// An opener that cannot open anything.
class RefusingOpener final : public embedding::UrlOpener {
public:
    // Every request fails, so the failure path of the open-folder button runs.
    QCoro::Task<bool> canLaunch(QUrl) override { co_return false; }
    QCoro::Task<bool> launch(QUrl) override { co_return false; }
    QCoro::Task<bool> openPath(QString) override { co_return false; }
};

FormatResult result(const char* format, qint64 compressed, qint64 original, bool increased = false,
                    bool alpha = false) {
    // Shorthand for a FormatResult, given in the order format name, compressed bytes, original
    // bytes, whether the output grew, and the flag that marks the chip with the transparency
    // warning.
    return {QString::fromLatin1(format), compressed, original, increased, alpha};
}

}  // namespace

class QueueListTest : public QObject {
    Q_OBJECT

private slots:
    void headerCountsAndButtons() {
        Harness h;
        const QString a = h.add("a.png");
        h.render();
        // The count label uses the singular for one image; the open-folder button stays hidden
        // while render has no output folder.
        QCOMPARE(h.view->findChild<QLabel*>("queueCount")->text(), QStringLiteral("1 image"));
        auto* open = h.view->findChild<QPushButton*>("openOutputFolderButton");
        auto* clear = h.view->findChild<QPushButton*>("clearAllButton");
        QVERIFY(!open->isVisibleTo(h.view));
        h.add("b.png");
        // A path with blanks and quotes reaches the opener as one argument.
        const QString output = h.fixture.tree.folder("my \"out\" folder");
        // Rendering with a run in progress and an output folder shows the open button and disables
        // Clear.
        h.render(true, output);
        QCOMPARE(h.view->findChild<QLabel*>("queueCount")->text(), QStringLiteral("2 images"));
        QVERIFY(open->isVisibleTo(h.view));
        QVERIFY(!clear->isEnabled());
        testing::click(open);
        // openedPaths is recorded by the scope's opener; QTRY is used because the open request
        // completes after the click returns.
        QTRY_COMPARE(h.fixture.scope.urlOpener->openedPaths, QStringList{output});

        h.render(false, output);
        QVERIFY(clear->isEnabled());
        // The completed-compression flag is raised just before clicking Clear, so the check below
        // shows that clearing also resets it along with emptying the queue.
        h.fixture.container->get(hasCompletedCompressionProvider).setState(true);
        testing::click(clear);
        QVERIFY(h.fixture.container->read(imageListProvider).isEmpty());
        QCOMPARE(h.fixture.container->read(hasCompletedCompressionProvider), false);
        Q_UNUSED(a);
    }

    void openingTheFolderFailsOnlyOnTheConsole() {
        testing::CompressFixture fixture;
        // The refusing opener replaces the one from the fixture's scope before the view is built.
        overridePlugin(*fixture.container, urlOpenerProvider, std::make_shared<RefusingOpener>());
        QueueListView view(*fixture.container, fixture.container->get(thumbnailCacheProvider));
        view.render({{}, false, QStringLiteral("/out")});
        // ignoreMessage fails the test unless a warning matching this pattern, ending in the
        // folder path, is logged, and it keeps that warning out of the output.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error opening folder: .*/out")));
        view.show();
        testing::click(view.findChild<QPushButton*>("openOutputFolderButton"));
        // The open request finishes asynchronously, so the event loop is turned before the slot
        // ends and the warning gets logged in time.
        QTest::qWait(0);
        QApplication::processEvents();
    }

    // Badges, tooltips and "Remove" by status; a tap on a failed badge opens its dialog.
    void rowsByStatus_data() {
        // An empty tooltip string means no tooltip is expected on the badge; the pending row is
        // the only one without a badge.
        QTest::addColumn<Status>("status");
        QTest::addColumn<std::optional<QString>>("message");
        QTest::addColumn<bool>("badge");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("pending") << Status::pending << std::optional<QString>() << false << "";
        QTest::newRow("compressing") << Status::compressing << std::optional<QString>() << true << "";
        QTest::newRow("completed") << Status::completed << std::optional<QString>() << true << "";
        QTest::newRow("failed with a message")
            << Status::failed << std::optional<QString>("Exception: Engine exited with code 1") << true
            << "Exception: Engine exited with code 1";
        QTest::newRow("failed without one") << Status::failed << std::optional<QString>() << true
                                            << "Compression failed";
    }
    void rowsByStatus() {
        QFETCH(Status, status);
        QFETCH(std::optional<QString>, message);
        QFETCH(bool, badge);
        QFETCH(QString, tooltip);
        Harness h;
        h.add("photo one.png");
        // Only the completed row carries a compressed size and a saved percentage, 10 bytes and
        // 50; every other row has just its status and the optional message.
        h.set(h.entry(0).copyWith({.status = status, .compressedSizeInBytes = status == Status::completed
                                                                                  ? std::optional<qint64>(10)
                                                                                  : std::nullopt,
                                   .savedPercent = status == Status::completed ? std::optional<int>(50) : std::nullopt,
                                   .errorMessage = message}));
        h.render();
        const QRect badgeRect = h.view->badgeRect(0);
        // badgeRect is empty exactly when the row draws no badge.
        QCOMPARE(!badgeRect.isEmpty(), badge);
        if (badge) {
            // Qt hides a tooltip only after a delay, so an empty one is read from the view.
            if (!tooltip.isEmpty()) {
                QCOMPARE(h.toolTip(badgeRect.center()), tooltip);
            }
            QCOMPARE(h.view->toolTipAt(badgeRect.center()), tooltip);
        }
        // Every status shows the Remove tooltip here, since the harness renders with no run in
        // progress.
        QCOMPARE(h.toolTip(h.view->removeButtonRect(0).center()), QStringLiteral("Remove"));
        if (badge) {
            // Clicking the badge of a row that has not failed must open nothing; processEvents
            // gives a dialog the chance to appear before the check.
            h.clickIn(badgeRect);
        }
        QApplication::processEvents();
        if (status != Status::failed) {
            QVERIFY(!h.dialog());
            return;
        }
        QTRY_VERIFY(h.dialog() && h.dialog()->isVisible());
        QCOMPARE(h.dialogText("dialogTitle"), QStringLiteral("Compression Failed"));
        QCOMPARE(h.dialogText("dialogBoldLine"), QStringLiteral("photo one.png"));
        auto* details = h.dialog()->findChild<QLabel*>("dialogText");
        // Without a stored message the dialog falls back to a fixed sentence instead of showing an
        // empty text.
        QCOMPARE(details->text(), message.value_or(QStringLiteral("No error details were captured for this file.")));
        QVERIFY(details->textInteractionFlags() & Qt::TextSelectableByMouse);
        auto* close = h.dialog()->findChild<QPushButton*>("dialogButton");
        QCOMPARE(close->text(), QStringLiteral("Close"));
        testing::click(close);
        QTRY_VERIFY(!h.dialog());
    }

    // A folder entry takes its badge from its children: one completed and one failed child give
    // the folder a failed badge, and its dialog names the folder and shows the fallback text
    // rather than the child's message.
    void aFolderWithAFailedChildSaysNoDetails() {
        Harness h;
        testing::writeTestImage(h.fixture.tree.path("shots/a.png"));
        testing::writeTestImage(h.fixture.tree.path("shots/b.png"));
        h.fixture.add({h.fixture.tree.path("shots")});
        // A copy taken before the updates; only the paths of its two children are used, to address
        // them through set().
        const ImageItem folder = h.entry(0);
        h.set(folder.children()[0].copyWith({.status = Status::completed, .compressedSizeInBytes = 5}));
        h.set(folder.children()[1].copyWith({.status = Status::failed, .errorMessage = QStringLiteral("boom")}));
        h.render();
        QCOMPARE(h.toolTip(h.view->badgeRect(0).center()), QStringLiteral("Compression failed"));
        h.clickIn(h.view->badgeRect(0));
        QTRY_VERIFY(h.dialog());
        QCOMPARE(h.dialogText("dialogBoldLine"), QStringLiteral("shots"));
        QCOMPARE(h.dialogText("dialogText"), QStringLiteral("No error details were captured for this file."));
        h.dialog()->close();
    }

    // During a run no row has "Remove"; otherwise "Remove" drops exactly its row.
    void removeIsHiddenDuringARunAndRemovesItsRow() {
        Harness h;
        const QString a = h.add("a.png");
        const QString b = h.add("b.png");
        const QString c = h.add("c.png");
        // The three rows are rendered once with a run in progress and once without.
        h.render(true);
        for (int row = 0; row < 3; ++row) {
            QVERIFY(h.view->removeButtonRect(row).isEmpty());
        }
        h.render(false);
        // Clicking Remove on row 1 drops b only, and a and c keep their order in the provider's
        // queue.
        h.clickIn(h.view->removeButtonRect(1));
        QList<QString> left;
        for (const ImageItem& item : h.fixture.container->read(imageListProvider)) {
            left.append(item.path());
        }
        QCOMPARE(left, (QList<QString>{a, c}));
        Q_UNUSED(b);
    }

    // Chips in the order the formats ran, with their texts; the transparency warning only
    // on the chip that dropped it, and its tap opens the explanation.
    void resultChipsAndTheTransparencyDialog() {
        Harness h;
        h.add("logo.png");
        // The entry's own size and percentage differ from its chips' figures; the chips are built
        // from the four format results in the order given.
        h.set(h.entry(0).copyWith({.status = Status::completed,
                                   .compressedSizeInBytes = 1023,
                                   .savedPercent = 45,
                                   .formatResults = QList<FormatResult>{result("WEBP", 1023, 2000),
                                                                        result("JPG", 1024, 2000, false, true),
                                                                        result("PNG", 2740, 2000, true),
                                                                        result("AVIF", 5242880, 5242880)}}));
        h.render();
        // Computing the row layout from its visual rect and entry lets the test read chip texts
        // and geometry without inspecting pixels.
        const QueueRowLayout layout = QueueRowLayout::compute(h.view->list()->visualRect(h.view->model().index(0)),
                                                              h.entry(0), false);
        QCOMPARE(layout.chips.size(), 4);
        QStringList texts;
        for (const ResultChipLayout& chip : layout.chips) {
            texts << chip.percentText + QLatin1Char(' ') + chip.sizeText + QLatin1Char(' ') + chip.formatText;
        }
        // Worked through: WEBP 1023 of 2000 is -48.85%, shown -49%, and stays in bytes below 1024;
        // JPG 1024 becomes 1.0 KB; PNG 2740 of 2000 is +37% and 2740 / 1024 = 2.68, so 2.7 KB;
        // AVIF 5242880 bytes is 5120.0 KB at 0%, still in KB.
        QCOMPARE(texts, (QStringList{"-49% 1023 B WEBP", "-49% 1.0 KB JPG", "+37% 2.7 KB PNG", "0% 5120.0 KB AVIF"}));
        // Only the PNG result grew; only the JPG chip, the one marked as dropping transparency,
        // carries a warning.
        QVERIFY(layout.chips[2].increased && !layout.chips[0].increased);
        QVERIFY(layout.chips[0].warning.isEmpty() && !layout.chips[1].warning.isEmpty());
        QVERIFY(layout.chips[2].warning.isEmpty() && layout.chips[3].warning.isEmpty());
        // Chips stay inside the row.
        for (const ResultChipLayout& chip : layout.chips) {
            QVERIFY(layout.frame.contains(chip.chip));
        }

        // The warning rect of row 0 belongs to the JPG chip, the only chip with a warning.
        h.clickIn(h.view->alphaWarningRect(0));
        QTRY_VERIFY(h.dialog() && h.dialog()->isVisible());
        QCOMPARE(h.dialogText("dialogTitle"), QStringLiteral("Transparency Dropped"));
        QCOMPARE(h.dialogText("dialogBoldLine"),
                 QStringLiteral("The original image contained a transparent background (alpha channel), but JPEG "
                                "does not support transparency."));
        // The explanation text is two paragraphs split by a blank line, the second one about
        // keeping transparency.
        const QStringList paragraphs = h.dialogText("dialogText").split(QStringLiteral("\n\n"));
        QCOMPARE(paragraphs.size(), 2);
        QVERIFY(paragraphs[1].startsWith(QStringLiteral("If you need to preserve transparency")));
        testing::click(h.dialog()->findChild<QPushButton*>("dialogButton"));
        QTRY_VERIFY(!h.dialog());
    }

    // A run replaces one entry at a time: that is one changed row, never a reset of the list.
    void replacingOneEntryRepaintsOneRow() {
        // setQueue compares the new list with the one it holds and emits the narrowest change
        // signals it can; the spies count each kind.
        QueueListModel model;
        QList<ImageItem> queue;
        for (int i = 0; i < 100; ++i) {
            queue.append(ImageItem(QStringLiteral("/q/%1.png").arg(i), QStringLiteral("%1.png").arg(i), 10));
        }
        model.setQueue(queue);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        // Only entry 42 changes, so one dataChanged arrives whose top-left and bottom-right are
        // both row 42.
        queue[42] = queue[42].copyWith({.status = Status::compressing});
        model.setQueue(queue);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().at(0).toModelIndex().row(), 42);
        QCOMPARE(changes.first().at(1).toModelIndex().row(), 42);
        // Added entries are appended rows.
        queue.append(ImageItem(QStringLiteral("/q/new.png"), QStringLiteral("new.png"), 10));
        model.setQueue(queue);
        QCOMPARE(inserts.count(), 1);
        QCOMPARE(model.rowCount(), 101);
        QCOMPARE(resets.count(), 0);
        // A removed entry is one removed row, so the view keeps its place; the right rows
        // after it, also when a row beside it changed in the same step.
        // The rows a decoded preview repaints follow the removals.
        QCOMPARE(model.rowsShowing(QStringLiteral("/q/44.png")), QList<int>{44});
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        queue.removeAt(0);
        model.setQueue(queue);
        // After the first removal row k holds (k + 1).png, so removing 3 at 40 drops 41.png to
        // 43.png, and 44.png, now at 40, is marked failed in the same step.
        queue.remove(40, 3);
        queue[40] = queue[40].copyWith({.status = Status::failed});
        model.setQueue(queue);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(removals.count(), 2);
        QCOMPARE(removals[0].at(1).toInt(), 0);
        QCOMPARE(removals[1].at(1).toInt(), 40);
        // The second removal is one signal for rows 40 to 42; 101 rows minus 1 minus 3 leaves 97,
        // and 44.png moves from row 44 to row 40 while 41.png is no longer shown.
        QCOMPARE(removals[1].at(2).toInt(), 42);
        QCOMPARE(model.rowCount(), 97);
        QCOMPARE(model.itemAt(0).name(), QStringLiteral("1.png"));
        QCOMPARE(model.itemAt(40).name(), QStringLiteral("44.png"));
        QCOMPARE(model.itemAt(40).status(), Status::failed);
        QCOMPARE(model.rowsShowing(QStringLiteral("/q/44.png")), QList<int>{40});
        QCOMPARE(model.rowsShowing(QStringLiteral("/q/41.png")), QList<int>{});
        // Entries in another order are no removal: a reset.
        std::swap(queue[0], queue[1]);
        queue.removeLast();
        model.setQueue(queue);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.itemAt(0).name(), QStringLiteral("2.png"));
        QCOMPARE(model.rowCount(), 96);
    }

    // Thousands of new rows come a batch per event-loop turn, in queue order; a change
    // meanwhile reaches the rows already there.
    void manyNewRowsComeInBatches() {
        QueueListModel model;
        QList<ImageItem> queue;
        for (int i = 0; i < 1200; ++i) {
            queue.append(ImageItem(QStringLiteral("/q/%1.png").arg(i), QStringLiteral("%1.png").arg(i), 10));
        }
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        // setQueue inserts only the first batch of rows at once; the rest come on later event-loop
        // turns.
        model.setQueue(queue);
        QCOMPARE(model.rowCount(), int(QueueListModel::kAppendBatch));
        // A new queue that arrives during batching updates row 3, which is already shown, without
        // waiting for the other rows.
        queue[3] = queue[3].copyWith({.status = Status::failed});
        model.setQueue(queue);
        QCOMPARE(model.itemAt(3).status(), Status::failed);
        QTRY_COMPARE(model.rowCount(), 1200);
        // Three rowsInserted signals in all, the first batch included, and the model ends up
        // holding exactly the last queue it was given.
        QCOMPARE(inserts.count(), 3);
        QCOMPARE(model.queue(), queue);
    }

    // The keyboard reaches what the pointer does: Tab into the list, Up and Down between
    // rows, Delete and Backspace remove the current one (the next one becomes current), and
    // a run leaves the queue alone.
    void keysMoveBetweenRowsAndRemoveThem() {
        Harness h;
        QStringList paths;
        for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png"}) {
            paths << h.add(QString::fromLatin1(name));
        }
        h.render();
        QListView* list = h.view->list();
        QVERIFY(h.tabIntoList());
        QCOMPARE(list->currentIndex().row(), 0);
        // Down, Down and Up from row 0 leave row 1, b, current.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(list->currentIndex().row(), 1);

        const auto queued = [&] {
            QStringList left;
            for (const ImageItem& item : h.fixture.container->read(imageListProvider)) {
                left << item.path();
            }
            return left;
        };
        // Delete removes b from the provider's queue; render then hands the view the shorter list,
        // and row 1, now c, stays current.
        QTest::keyClick(list, Qt::Key_Delete);
        h.render();
        QCOMPARE(queued(), (QStringList{paths[0], paths[2], paths[3], paths[4]}));
        QCOMPARE(list->currentIndex().row(), 1);
        // Backspace removes c the same way, leaving a, d and e.
        QTest::keyClick(list, Qt::Key_Backspace);
        h.render();
        QCOMPARE(queued(), (QStringList{paths[0], paths[3], paths[4]}));
        // End moves to the last row, e; after deleting it the current row falls back to the new
        // last row, d.
        QTest::keyClick(list, Qt::Key_End);
        QTest::keyClick(list, Qt::Key_Delete);
        h.render();
        QCOMPARE(queued(), (QStringList{paths[0], paths[3]}));
        QCOMPARE(list->currentIndex().row(), 1);  // the new last row

        // With a run in progress both keys are ignored and the queue keeps a and d.
        h.render(true);
        QTest::keyClick(list, Qt::Key_Delete);
        QTest::keyClick(list, Qt::Key_Backspace);
        h.render(true);
        QCOMPARE(queued(), (QStringList{paths[0], paths[3]}));
    }

    // Enter or Space on a row opens what a click on its badge or warning would.
    void enterOrSpaceOpensTheRowsDialog_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("title");
        // Return, keypad Enter and Space each open the dialog; an empty title means no dialog is
        // expected at all.
        QTest::newRow("failed, Return") << "failed" << int(Qt::Key_Return) << "Compression Failed";
        QTest::newRow("failed, Space") << "failed" << int(Qt::Key_Space) << "Compression Failed";
        QTest::newRow("dropped transparency, keypad Enter")
            << "alpha" << int(Qt::Key_Enter) << "Transparency Dropped";
        QTest::newRow("dropped transparency, Space") << "alpha" << int(Qt::Key_Space) << "Transparency Dropped";
        QTest::newRow("completed, Return") << "completed" << int(Qt::Key_Return) << "";
        QTest::newRow("pending, Space") << "pending" << int(Qt::Key_Space) << "";
    }
    void enterOrSpaceOpensTheRowsDialog() {
        QFETCH(QString, row);
        QFETCH(int, key);
        QFETCH(QString, title);
        Harness h;
        // first.png holds row 0 so that the Down key moves to photo.png, the row under test.
        h.add("first.png");
        h.add("photo.png");
        const ImageItem item = h.entry(1);
        if (row == QLatin1String("failed")) {
            h.set(item.copyWith({.status = Status::failed, .errorMessage = QStringLiteral("Engine exited with code 1")}));
        } else if (row == QLatin1String("alpha")) {
            h.set(item.copyWith({.status = Status::completed,
                                 .compressedSizeInBytes = 900,
                                 .formatResults = QList<FormatResult>{result("WEBP", 800, 2000),
                                                                      result("JPG", 900, 2000, false, true)}}));
        } else if (row == QLatin1String("completed")) {
            h.set(item.copyWith({.status = Status::completed,
                                 .compressedSizeInBytes = 800,
                                 .formatResults = QList<FormatResult>{result("WEBP", 800, 2000)}}));
        }
        h.render();
        QListView* list = h.view->list();
        QVERIFY(h.tabIntoList());
        // Tab focus lands on row 0, so one Down makes row 1 current before the key is pressed.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key(key));
        QApplication::processEvents();
        if (title.isEmpty()) {
            QVERIFY(!h.dialog());
            // For a completed row without a warning, and for a pending one, the key opens nothing
            // and removes nothing, so both entries remain.
            QCOMPARE(h.fixture.container->read(imageListProvider).size(), 2);
            return;
        }
        QTRY_VERIFY(h.dialog() && h.dialog()->isVisible());
        QCOMPARE(h.dialogText("dialogTitle"), title);
        if (row == QLatin1String("failed")) {
            QCOMPARE(h.dialogText("dialogBoldLine"), QStringLiteral("photo.png"));
            QCOMPARE(h.dialogText("dialogText"), QStringLiteral("Engine exited with code 1"));
        }
        testing::click(h.dialog()->findChild<QPushButton*>("dialogButton"));
        QTRY_VERIFY(!h.dialog());
    }

    // The current row of a list reached by keyboard carries a ring in the accent colour; a
    // click takes it away (the pointer shows where it is by itself).
    void theFocusRingFollowsTheKeyboard() {
        Harness h;
        h.add("a.png");
        h.add("b.png");
        h.render();
        QListView* list = h.view->list();
        // Grabs the viewport and reads the pixel one unit inside the row frame's left edge at its
        // vertical middle, comparing it with the accent colour; processEvents first lets the last
        // repaint happen.
        const auto ringAt = [&](int row) {
            QApplication::processEvents();
            const QRect frame = QueueRowLayout::compute(list->visualRect(h.view->model().index(row)), h.entry(row),
                                                        false)
                                    .frame;
            const QImage shot = list->viewport()->grab().toImage();
            const qreal ratio = shot.devicePixelRatio();
            // Multiplying by the device pixel ratio turns logical coordinates into pixels of the
            // grabbed image, for example x 10 at ratio 2 reads pixel 20.
            const QColor edge = shot.pixelColor(QPointF(frame.left() + 1, frame.center().y()).toPoint() * ratio);
            return edge == QColor::fromRgba(AppTheme::kPrimary);
        };
        QVERIFY(!ringAt(0));
        QVERIFY(h.tabIntoList());
        QVERIFY(ringAt(0));
        QTest::keyClick(list, Qt::Key_Down);
        QVERIFY(!ringAt(0));
        QVERIFY(ringAt(1));
        // A mouse click on row 0 removes the ring from both rows, and the next Down key brings it
        // back on row 1.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(h.view->model().index(0)).center());
        QVERIFY(!ringAt(0) && !ringAt(1));
        QTest::keyClick(list, Qt::Key_Down);
        QVERIFY(ringAt(1));
    }

    // Previews of every accepted kind, AVIF through libheif; a file that cannot be
    // decoded gets the broken-image state.
    void previewsDecodeOffTheUiThreadAndBrokenFilesSaySo() {
        testing::FileTree tree;
        const QString png = testing::writeTestImage(tree.path("a.png"), "PNG", 120, 80);
        const QString jpeg = testing::writeTestImage(tree.path("b.jpg"), "JPEG", 120, 80);
        const QString webp = testing::writeTestImage(tree.path("c.webp"), "WEBP", 120, 80);
        // The AVIF sample is made by running the real engine on the PNG, writing a.avif into the
        // avif folder, and it gets up to 60 seconds to finish.
        QProcess engine;
        engine.start(testing::realEnginePath(), {"compress", "--input", png, "--output", tree.path("avif"), "--format",
                                                 "avif", "--quality", "60"});
        QVERIFY(engine.waitForFinished(60000));
        QCOMPARE(engine.exitCode(), 0);
        const QString avif = tree.path("avif/a.avif");
        QVERIFY(QFileInfo::exists(avif));
        // broken.png is expected to fail decoding.
        const QString broken = tree.file("broken.png", 300);
        // An AVIF named .png is still recognised by its content.
        QFile::copy(avif, tree.path("disguised.png"));

        ThumbnailCache cache(QSize(40, 40));
        const QStringList good{png, jpeg, webp, avif, tree.path("disguised.png")};
        // The first lookup of each path only queues a decode and answers loading; the wait below
        // ends once all six decodes have finished, the failing one included.
        for (const QString& path : good + QStringList{broken}) {
            QCOMPARE(cache.lookup(path).status, ThumbnailCache::Status::loading);
        }
        QTRY_COMPARE(cache.pendingCount(), 0);
        for (const QString& path : good) {
            const ThumbnailCache::Lookup lookup = cache.lookup(path);
            QVERIFY2(lookup.status == ThumbnailCache::Status::ready, qPrintable(path));
            // Cropped to the tile from the middle of a 3:2 picture, no larger.
            QCOMPARE(lookup.image.size(), QSize(40, 40));
        }
        QCOMPARE(cache.lookup(broken).status, ThumbnailCache::Status::failed);
        // Kept: asking again starts nothing.
        QCOMPARE(cache.pendingCount(), 0);
    }
};

SABLEFIN_TEST_MAIN(QueueListTest)
#include "QueueListTest.moc"
