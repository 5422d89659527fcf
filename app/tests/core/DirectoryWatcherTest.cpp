#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTest>

#include "core/watch/DirectoryWatcher.hpp"
#include "support/FileTree.hpp"

#include <unistd.h>

using namespace app;
using app::testing::FileTree;

namespace {

QStringList paths(const QSignalSpy& spy) {
    QStringList found;
    for (const auto& arguments : spy) {
        found.append(arguments.at(0).toString());
    }
    return found;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

class DirectoryWatcherTest : public QObject {
    Q_OBJECT

private slots:
    void aFileBeingWrittenIsReportedOnlyOnceClosed() {
        FileTree tree;
        DirectoryWatcher watcher(tree.folder("watched"));
        QSignalSpy added(&watcher, &DirectoryWatcher::added);
        watcher.start();

        QFile slow(tree.path("watched/slow.png"));
        QVERIFY(slow.open(QIODevice::WriteOnly));
        slow.write("first half");
        slow.flush();
        // A later, complete file shows the watcher has seen everything before it.
        writeFile(tree.path("watched/marker.png"), "whole");
        QTRY_VERIFY(paths(added).contains(tree.path("watched/marker.png")));
        QVERIFY(!paths(added).contains(tree.path("watched/slow.png")));

        slow.write(" second half");
        slow.close();
        QTRY_VERIFY(paths(added).contains(tree.path("watched/slow.png")));
        QCOMPARE(paths(added).count(tree.path("watched/slow.png")), 1);
    }

    void aFileMovedInIsReported() {
        FileTree tree;
        const QString outside = tree.file("elsewhere/moved.jpg", 100);
        DirectoryWatcher watcher(tree.folder("watched"));
        QSignalSpy added(&watcher, &DirectoryWatcher::added);
        watcher.start();

        QVERIFY(QFile::rename(outside, tree.path("watched/moved.jpg")));
        QTRY_COMPARE(paths(added), QStringList{tree.path("watched/moved.jpg")});
    }

    void aFileLinkedInWholeIsReported_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("hard link") << "link";
        QTest::newRow("saved through an unnamed file") << "save";
        QTest::newRow("copied") << "copy";
    }
    void aFileLinkedInWholeIsReported() {
        QFETCH(QString, how);
        FileTree tree;
        const QString outside = tree.file("elsewhere/whole.png", 100);
        DirectoryWatcher watcher(tree.folder("watched"));
        QSignalSpy added(&watcher, &DirectoryWatcher::added);
        watcher.start();

        const QString target = tree.path("watched/whole.png");
        if (how == "link") {
            QCOMPARE(::link(QFile::encodeName(outside).constData(), QFile::encodeName(target).constData()), 0);
        } else if (how == "save") {
            QSaveFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("picture bytes");
            QVERIFY(file.commit());
        } else {
            QVERIFY(QFile::copy(outside, target));
        }
        QTRY_VERIFY(paths(added).contains(target));
        QCOMPARE(paths(added).count(target), 1);
    }

    void filesInNewSubFoldersAreReported() {
        FileTree tree;
        DirectoryWatcher watcher(tree.folder("watched"));
        QSignalSpy added(&watcher, &DirectoryWatcher::added);
        watcher.start();

        QVERIFY(QDir().mkpath(tree.path("watched/a/b")));
        writeFile(tree.path("watched/a/b/deep.png"), "picture");
        QTRY_VERIFY(paths(added).contains(tree.path("watched/a/b/deep.png")));
        QCOMPARE(paths(added).count(tree.path("watched/a/b/deep.png")), 1);

        // The new folders are watched from now on too.
        writeFile(tree.path("watched/a/later.png"), "picture");
        QTRY_VERIFY(paths(added).contains(tree.path("watched/a/later.png")));
    }

    void aFolderMovedInHasItsFilesReported() {
        FileTree tree;
        tree.file("elsewhere/album/inside.png");
        DirectoryWatcher watcher(tree.folder("watched"));
        QSignalSpy added(&watcher, &DirectoryWatcher::added);
        watcher.start();

        QVERIFY(QFile::rename(tree.path("elsewhere/album"), tree.path("watched/album")));
        QTRY_VERIFY(paths(added).contains(tree.path("watched/album/inside.png")));
    }

    void existingSubFoldersAreWatchedButTheirFilesAreNotNews() {
        FileTree tree;
        tree.file("watched/old/before.png");
        DirectoryWatcher watcher(tree.root() + "/watched");
        QSignalSpy added(&watcher, &DirectoryWatcher::added);
        watcher.start();

        writeFile(tree.path("watched/old/after.png"), "picture");
        QTRY_VERIFY(!added.isEmpty());
        QCOMPARE(paths(added), QStringList{tree.path("watched/old/after.png")});
    }

    void rewritesAndRemovalsAreNotAdditions() {
        FileTree tree;
        const QString existing = tree.file("watched/existing.png");
        DirectoryWatcher watcher(tree.folder("watched"));
        QSignalSpy added(&watcher, &DirectoryWatcher::added);
        QSignalSpy modified(&watcher, &DirectoryWatcher::modified);
        QSignalSpy removed(&watcher, &DirectoryWatcher::removed);
        watcher.start();

        writeFile(existing, "rewritten");
        QTRY_COMPARE(paths(modified), QStringList{existing});
        QVERIFY(QFile::remove(existing));
        QTRY_COMPARE(paths(removed), QStringList{existing});
        QVERIFY(added.isEmpty());
    }

    void aLinkBackUpTheTreeDoesNotLoop() {
        FileTree tree;
        tree.folder("watched/sub");
        tree.link("watched/sub/up", tree.path("watched"));
        DirectoryWatcher watcher(tree.path("watched"));
        QSignalSpy added(&watcher, &DirectoryWatcher::added);
        watcher.start();

        writeFile(tree.path("watched/sub/new.png"), "picture");
        QTRY_VERIFY(paths(added).contains(tree.path("watched/sub/new.png")));
    }

    void aMissingFolderFailsToStart() {
        FileTree tree;
        DirectoryWatcher watcher(tree.path("missing"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, watcher.start());
    }
};

QTEST_GUILESS_MAIN(DirectoryWatcherTest)
#include "DirectoryWatcherTest.moc"
