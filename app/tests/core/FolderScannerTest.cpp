/*
 * Tests for folderScanner. listFiles lists a folder's plain files, makeItems turns listed paths
 * into ImageItem values, and scan does both and keeps only images. A listing or file read that
 * fails logs an info line starting "Error scanning dir:" with the path. ignoreMessage also makes
 * each expected line required, so the log is checked as well.
 */
#include "features/compression/services/FolderScanner.hpp"
#include "support/FileTree.hpp"

#include <QFile>
#include <QTest>

using namespace app;
using app::testing::FileTree;

class FolderScannerTest : public QObject {
    Q_OBJECT

private slots:
    // A path that is a file, or one that does not exist, gives an empty result instead of an
    // exception.
    void listingThatFailsYieldsNothing() {
        FileTree tree;
        const QString notAFolder = tree.file("plain.png");
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Error scanning dir: .*plain\\.png: "));
        QVERIFY(folderScanner::scan(notAFolder).isEmpty());
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Error scanning dir: "));
        QVERIFY(folderScanner::listFiles(tree.path("missing")).empty());
    }

    // The file removed after listing stops makeItems at that point, so last.png gets no item even
    // though it exists. The first item keeps the 11-byte size it was created with.
    void fileThatVanishesAfterTheListingEndsTheScanWithWhatWasFound() {
        FileTree tree;
        const QString first = tree.file("d/first.png", 11);
        const QString vanishing = tree.file("d/vanishing.png");
        const QString last = tree.file("d/last.png");
        const std::vector<std::filesystem::path> listed{QFile::encodeName(first).toStdString(),
                                                        QFile::encodeName(vanishing).toStdString(),
                                                        QFile::encodeName(last).toStdString()};
        QVERIFY(QFile::remove(vanishing));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Error scanning dir: .*vanishing\\.png: "));
        const QList<ImageItem> items = folderScanner::makeItems(listed);
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().path(), first);
        QCOMPARE(items.first().sizeInBytes(), 11);
    }

    void listingKeepsPlainFilesOnlyAndMakesNoItemsForOthers() {
        FileTree tree;
        const QString image = tree.file("d/a.webp");
        tree.file("d/notes.md");
        tree.link("d/link.png", image);
        tree.folder("d/folder.png");
        // The link and the folder are left out even though their names end in .png, and notes.md
        // is listed but gets no item from scan.
        QCOMPARE(folderScanner::listFiles(tree.path("d")).size(), 2u);  // a.webp and notes.md
        const QList<ImageItem> items = folderScanner::scan(tree.path("d"));
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().path(), image);
    }
};

QTEST_GUILESS_MAIN(FolderScannerTest)
#include "FolderScannerTest.moc"
