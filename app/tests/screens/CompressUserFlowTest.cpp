/*
 * Runs one real compression end to end through MainScreen. The test builds a folder of mixed
 * inputs, including an AVIF made by the real engine and a broken file, and drops it with a loose
 * photo and a stray file. It then picks two formats, compresses, and checks the rows, the failure
 * dialog, the output files and the history in memory and in the store. Each step waits on the view
 * or a provider before the next, since compression and history saving finish asynchronously.
 */
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#ifndef Q_MOC_RUN
#include "features/compression/providers/CompressionProviders.hpp"
#include "features/compression/screens/EmptyState.hpp"
#include "features/compression/screens/FormatChip.hpp"
#include "features/settings/providers/SettingsProviders.hpp"
#include "features/compression/screens/FormatSelectionBar.hpp"
#include "features/compression/screens/MainScreen.hpp"
#include "features/compression/screens/QueueListLogic.hpp"
#include "features/compression/screens/QueueListModel.hpp"
#include "features/compression/screens/QueueListView.hpp"
#include "features/compression/screens/QueueRowLayout.hpp"
#include "features/history/providers/HistoryProviders.hpp"
#include "features/tutorial/screens/CoachMarkOverlay.hpp"
#include "screens/support/CompressFixture.hpp"
#include "screens/support/TestMain.hpp"
#include "shared/thumbnails/ThumbnailDecoder.hpp"
#include "shared/widgets/DropZone.hpp"
#include "support/TestImages.hpp"
#endif

using namespace app;
using Status = CompressionStatus;

namespace {

// Runs the engine binary to write an AVIF copy of png into folder at quality 60, waiting up to 60
// s. The returned path is derived from the input's base name, not checked; the rename below fails
// if nothing was written.
QString avifFrom(const QString& png, const QString& folder) {
    QProcess engine;
    engine.start(testing::realEnginePath(),
                 {"compress", "--input", png, "--output", folder, "--format", "avif", "--quality", "60"});
    engine.waitForFinished(60000);
    return QDir(folder).filePath(QFileInfo(png).completeBaseName() + QStringLiteral(".avif"));
}

// A logo on a transparent background.
QString transparentPng(const QString& path) {
    // A 40x30 image cleared to transparent with an ellipse from (8, 4) of 24x22, so pixel (0, 0)
    // stays fully transparent, which the output check reads.
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setBrush(QColor(0x21, 0x96, 0xF3));
    painter.drawEllipse(8, 4, 24, 22);
    painter.end();
    image.save(path, "PNG");
    return path;
}

}  // namespace

class CompressUserFlowTest : public QObject {
    Q_OBJECT

private slots:
    // A first start with an empty preference folder: skip the tour, drop a folder of mixed
    // images with a loose photo and a broken file, choose WEBP and AVIF, compress, and read
    // what came out on the screen, on disk and in the history.
    void dropChooseCompressAndReadTheResults() {
        testing::CompressFixture fixture({.tutorialSeen = false});
        testing::FileTree& tree = fixture.tree;
        MainScreen* screen = fixture.showScreen();
        QTRY_VERIFY(fixture.window.findChild<CoachMarkOverlay*>());
        // The tour is skipped and its overlay waited out before any file is dropped.
        QTest::mouseClick(fixture.window.findChild<CoachMarkOverlay*>()->skipButton(), Qt::LeftButton);
        QTRY_VERIFY(!fixture.window.findChild<CoachMarkOverlay*>());

        // The mixed folder gets six files across three levels: photo-a to photo-d, logo.png and a
        // 200-byte broken.png, which is expected to fail.
        const QString png = testing::writeTestImage(tree.path("mixed/photo-a.png"), "PNG", 64, 48);
        testing::writeTestImage(tree.path("mixed/photo-b.jpg"), "JPEG", 64, 48);
        testing::writeTestImage(tree.path("mixed/nested/photo-c.webp"), "WEBP", 64, 48);
        QVERIFY(QDir().mkpath(tree.path("mixed/nested/deeper")));
        // The AVIF is made in a separate folder, then moved into the nested one so it is an input
        // of the drop.
        QVERIFY(QFile::rename(avifFrom(png, tree.path("made")), tree.path("mixed/nested/deeper/photo-d.avif")));
        transparentPng(tree.path("mixed/logo.png"));
        tree.file("mixed/broken.png", 200);
        const QString loose = testing::writeTestImage(tree.path("loose.jpg"), "JPEG", 64, 48);
        // A 120-byte file with an image name, which becomes the third queue row and fails.
        const QString stray = tree.file("stray.jpg", 120);

        // Dropping three entries gives three rows. The folder row holds all six files, nested ones
        // included, as its children.
        testing::dragFiles(screen->emptyState()->dropZone(), {tree.path("mixed"), loose, stray});
        QTRY_COMPARE(screen->view(), mainScreen::View::ready);
        const QList<ImageItem> queued = fixture.container->read(imageListProvider);
        QCOMPARE(queued.size(), 3);
        QCOMPARE(queued[0].children().size(), 6);
        QCOMPARE(screen->findChild<QLabel*>("queueCount")->text(), QStringLiteral("3 images"));

        testing::click(screen->formatBar()->chip("webp"));
        fixture.settle();
        testing::click(screen->formatBar()->chip("avif"));
        fixture.settle();
        // After the two clicks the settings list exactly webp then avif, and the outputs below are
        // checked in that order.
        QCOMPARE(fixture.container->read(settingsProvider).targetFormats(), (QStringList{"webp", "avif"}));

        testing::click(screen->findChild<QPushButton*>("compressButton"));
        // Allows up to two minutes, since the real engine encodes every file twice.
        QTRY_VERIFY_WITH_TIMEOUT(screen->view() == mainScreen::View::done, 120000);

        // The rows.
        const QList<ImageItem> done = fixture.container->read(imageListProvider);
        const ImageItem& folder = done[0];
        // One failed child, broken.png, makes the folder's computed status failed even though five
        // children succeed.
        QCOMPARE(folder.computedStatus(), Status::failed);
        QCOMPARE(queueList::badgeTooltip(folder), QStringLiteral("Compression failed"));
        int completed = 0;
        for (const ImageItem& child : folder.children()) {
            if (child.name() == QStringLiteral("broken.png")) {
                QCOMPARE(child.status(), Status::failed);
                continue;
            }
            QCOMPARE(child.status(), Status::completed);
            QCOMPARE(child.formatResults().size(), 2);
            QCOMPARE(child.formatResults()[0].format, QStringLiteral("WEBP"));
            QCOMPARE(child.formatResults()[1].format, QStringLiteral("AVIF"));
            ++completed;
        }
        QCOMPARE(completed, 5);
        // The folder subtitle begins with its child count and a bullet separator.
        QVERIFY(queueList::fileSubtitle(folder).startsWith(QStringLiteral("6 items \u2022 ")));

        const ImageItem& photo = done[1];
        QCOMPARE(photo.status(), Status::completed);
        QueueListView* list = screen->queueList();
        const QRect photoRow = list->list()->visualRect(list->model().index(1));
        // Recomputes the row layout from the row's real rectangle to check the chips the delegate
        // would draw.
        const QueueRowLayout layout = QueueRowLayout::compute(photoRow, photo, false);
        QCOMPARE(layout.chips.size(), 2);
        QCOMPARE(layout.chips[0].formatText, QStringLiteral("WEBP"));
        QCOMPARE(layout.chips[1].formatText, QStringLiteral("AVIF"));
        QCOMPARE(layout.chips[0].sizeText, queueList::chipSizeText(photo.formatResults()[0].compressedBytes));
        QCOMPARE(queueList::fileSubtitle(photo), photo.sizeFormatted());

        // The failed row's dialog, opened from its badge.
        const ImageItem& failed = done[2];
        QCOMPARE(failed.status(), Status::failed);
        QVERIFY(failed.errorMessage().has_value());
        // Clicking the badge of the failed row, index 2, opens the info dialog, whose text must
        // equal the stored error message.
        QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, Qt::NoModifier, list->badgeRect(2).center());
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = fixture.window.findChild<QDialog*>("infoDialog")));
        QCOMPARE(dialog->findChild<QLabel*>("dialogBoldLine")->text(), QStringLiteral("stray.jpg"));
        QCOMPARE(dialog->findChild<QLabel*>("dialogText")->text(), *failed.errorMessage());
        QVERIFY(dialog->findChild<QLabel*>("dialogText")->text().contains(QStringLiteral("avif")));
        testing::click(dialog->findChild<QPushButton*>("dialogButton"));
        // The dialog is gone once its button is clicked.
        QTRY_VERIFY(!fixture.window.findChild<QDialog*>("infoDialog"));

        // The files: the folder's below its name, the loose photo at the top; all decode,
        // and the logo kept its transparency.
        const QDir out(QDir(fixture.scope.home()).filePath(QStringLiteral("Pictures/Sablefin/Output")));
        // Outputs from the folder keep the folder's name but not its nested subfolders; the loose
        // photo sits at the top. Six inputs times two formats gives 12 files.
        const QStringList outputs{"mixed/photo-a.webp", "mixed/photo-a.avif", "mixed/photo-b.webp",
                                  "mixed/photo-b.avif", "mixed/photo-c.webp", "mixed/photo-c.avif",
                                  "mixed/photo-d.webp", "mixed/photo-d.avif", "mixed/logo.webp",    "mixed/logo.avif",    "loose.webp",
                                  "loose.avif"};
        for (const QString& relative : outputs) {
            const QString path = out.filePath(relative);
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
            // A 16x16 decode confirms that each output is a readable image.
            QVERIFY2(!thumbnails::decodeThumbnail(path, QSize(16, 16)).isNull(), qPrintable(path));
        }
        const QImage logo(out.filePath(QStringLiteral("mixed/logo.webp")));
        QVERIFY(logo.hasAlphaChannel());
        // The logo's transparent corner survives as alpha 0 in the WEBP output.
        QCOMPARE(logo.pixelColor(0, 0).alpha(), 0);
        // The broken input produced no output.
        QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("mixed/broken.webp"))));

        // The history: one entry per output file, the AVIF input's outputs included.
        QTRY_COMPARE(fixture.container->read(historyProvider).size(), 12);
        QStringList names;
        for (const CompressionHistoryItem& entry : fixture.container->read(historyProvider)) {
            names << entry.fileName;
            QVERIFY(QFileInfo::exists(entry.filePath));
        }
        QVERIFY(names.contains(QStringLiteral("loose.avif")) && names.contains(QStringLiteral("logo.webp")));
        // The store holds the history as a JSON string under compression_history; it must also
        // parse to 12 entries.
        QTRY_COMPARE(nlohmann::ordered_json::parse(
                         fixture.scope.store.stored()["compression_history"].get<std::string>())
                         .size(),
                     std::size_t(12));
    }
};

SABLEFIN_TEST_MAIN(CompressUserFlowTest)
#include "CompressUserFlowTest.moc"
