/*
 * Tests DirectoryWatcher on real folders: each test starts a watcher on a FileTree folder, changes
 * files through Qt or POSIX calls, and waits with QSignalSpy and the QTRY macros for the added,
 * modified, removed and error signals. They cover when a file counts as added (only once closed,
 * or arriving whole by move, link, save or copy), following sub-folders that are made, renamed or
 * moved in and out, recovery after the kernel's event queue overflows, and sharing one inotify
 * instance between watchers. Descriptor counts come from /proc/self/fd, so these tests are
 * Linux-specific.
 */
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTest>

#include "core/watch/DirectoryWatcher.hpp"
#include "support/FileTree.hpp"

#include <unistd.h>

#include <memory>
#include <vector>

using namespace app;
using app::testing::FileTree;

namespace {

// The first argument of each emitted signal, as a path, in emission order.
QStringList paths(const QSignalSpy& spy) {
    QStringList found;
    for (const auto& arguments : spy) {
        found.append(arguments.at(0).toString());
    }
    return found;
}

// inotify descriptors open in this process.
int inotifyInstances() {
    int count = 0;
    const QDir fds("/proc/self/fd");
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        // Every entry in /proc/self/fd is a link, and an inotify descriptor's target names
        // inotify.
        count += fd.symLinkTarget().contains("inotify") ? 1 : 0;
    }
    return count;
}

// A failing QVERIFY only returns from this helper, not from the test; the file is closed when it
// goes out of scope, which is when the watcher may see it as complete.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

class DirectoryWatcherTest : public QObject {
    Q_OBJECT

private slots:
    // A file still open for writing is not reported; the complete marker written after it proves
    // the watcher has handled the earlier events, and after close the file is reported exactly
    // once.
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

    // A file renamed in from outside the watched tree is reported under its new path, and nothing
    // else is reported.
    void aFileMovedInIsReported() {
        FileTree tree;
        const QString outside = tree.file("elsewhere/moved.jpg", 100);
        DirectoryWatcher watcher(tree.folder("watched"));
        QSignalSpy added(&watcher, &DirectoryWatcher::added);
        watcher.start();

        QVERIFY(QFile::rename(outside, tree.path("watched/moved.jpg")));
        QTRY_COMPARE(paths(added), QStringList{tree.path("watched/moved.jpg")});
    }

    // Three ways a complete file can appear; each must be reported once under its final name.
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
            // ::link makes a hard link; QFile::link would make a symbolic one.
            QCOMPARE(::link(QFile::encodeName(outside).constData(), QFile::encodeName(target).constData()), 0);
        } else if (how == "save") {
            // QSaveFile writes the data elsewhere and puts the file in place on commit.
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

    // Folders made after start are watched at once: the deep file is reported once, and a file
    // written later into the new folder a is reported too.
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

    // A folder renamed in from outside has the files it already holds reported.
    void aFolderMovedInHasItsFilesReported() {
        FileTree tree;
        tree.file("elsewhere/album/inside.png");
        DirectoryWatcher watcher(tree.folder("watched"));
        QSignalSpy added(&watcher, &DirectoryWatcher::added);
        watcher.start();

        QVERIFY(QFile::rename(tree.path("elsewhere/album"), tree.path("watched/album")));
        QTRY_VERIFY(paths(added).contains(tree.path("watched/album/inside.png")));
    }

    // Files in sub-folders that existed before start are not reported; only the file written
    // afterwards is.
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

    // Rewriting an existing file gives only modified and removing it only removed; neither counts
    // as an addition.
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

    // watched/sub/up is a symbolic link back to watched; the watcher must still start and report
    // new files.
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

    // Sub-folders renamed or moved around inside the tree, then filled: every new file is
    // reported under the path it has now.
    void foldersMovedAroundInsideTheTreeAreFollowed_data() {
        QTest::addColumn<QStringList>("before");  // folders made before the watch starts
        QTest::addColumn<QStringList>("steps");   // "mkdir a", "mv a|b"
        QTest::addColumn<QString>("fileAfter");   // made once the steps are done
        QTest::addColumn<QStringList>("watched"); // the folders watched in the end, relative

        // Example: after "mv p|q" the nested folders c and d stay watched under their new paths
        // q/c and q/c/d.
        QTest::newRow("rename a sub-folder, then add a file")
            << QStringList{"a"} << QStringList{"mv a|b"} << "b/photo.png" << QStringList{"", "b"};
        QTest::newRow("create, rename, fill")
            << QStringList{} << QStringList{"mkdir New folder", "mv New folder|Holiday"} << "Holiday/photo.png"
            << QStringList{"", "Holiday"};
        QTest::newRow("rename the parent of a nested folder")
            << QStringList{"p/c/d"} << QStringList{"mv p|q"} << "q/c/d/photo.png" << QStringList{"", "q", "q/c", "q/c/d"};
        QTest::newRow("move a folder into a sibling")
            << QStringList{"a", "b"} << QStringList{"mv a|b/a"} << "b/a/photo.png" << QStringList{"", "b", "b/a"};
        // The folder leaves the tree for ../outside and comes back; it must be watched again under
        // its old name.
        QTest::newRow("move a folder out and back in")
            << QStringList{"a"} << QStringList{"mv a|../outside", "mv ../outside|a"} << "a/photo.png"
            << QStringList{"", "a"};
    }
    void foldersMovedAroundInsideTheTreeAreFollowed() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, steps);
        QFETCH(QString, fileAfter);
        QFETCH(QStringList, watched);
        FileTree tree;
        const QString root = tree.folder("watched");
        for (const QString& folder : before) {
            tree.folder("watched/" + folder);
        }
        DirectoryWatcher watcher(root);
        QSignalSpy added(&watcher, &DirectoryWatcher::added);
        watcher.start();

        for (const QString& step : steps) {
            if (step.startsWith("mkdir ")) {
                QVERIFY(QDir().mkpath(root + "/" + step.mid(6)));
            } else {
                // "mv a|b" splits into the names a and b, both relative to root.
                const QStringList names = step.mid(3).split('|');
                QVERIFY2(QFile::rename(root + "/" + names[0], root + "/" + names[1]), qPrintable(step));
            }
            // Each step seen on its own, as a user's steps would be.
            const QString marker = tree.file(QString("watched/marker-%1.png").arg(added.size()));
            QTRY_VERIFY(paths(added).contains(marker));
        }
        writeFile(root + "/" + fileAfter, "picture");
        QTRY_VERIFY(paths(added).contains(root + "/" + fileAfter));
        QCOMPARE(paths(added).count(root + "/" + fileAfter), 1);
        QStringList expected;
        for (const QString& folder : watched) {
            expected.append(folder.isEmpty() ? root : root + "/" + folder);
        }
        expected.sort();
        // Compared with the sorted list, so watchedFolders must return absolute paths in sorted
        // order.
        QTRY_COMPARE(watcher.watchedFolders(), expected);
    }

    // Once the folder is renamed out of the tree only the root stays watched, and a file written
    // into it afterwards is not reported; the marker shows the watcher has caught up.
    void aFolderMovedOutOfTheTreeIsNoLongerWatched() {
        FileTree tree;
        const QString root = tree.folder("watched");
        tree.folder("watched/album");
        DirectoryWatcher watcher(root);
        QSignalSpy added(&watcher, &DirectoryWatcher::added);
        watcher.start();

        QVERIFY(QFile::rename(root + "/album", tree.path("elsewhere")));
        QTRY_COMPARE(watcher.watchedFolders(), QStringList{root});
        writeFile(tree.path("elsewhere/later.png"), "picture");
        writeFile(root + "/marker.png", "picture");
        QTRY_VERIFY(paths(added).contains(root + "/marker.png"));
        QCOMPARE(paths(added), QStringList{root + "/marker.png"});
    }

    // More changes than the kernel queues: the tree is read again, so no file is missed.
    void filesLostToAFullEventQueueAreStillReported() {
        QFile limitFile("/proc/sys/fs/inotify/max_queued_events");
        QVERIFY(limitFile.open(QIODevice::ReadOnly));
        // Skipped when the limit cannot be read or is too large to overflow in a test.
        const int limit = limitFile.readAll().trimmed().toInt();
        if (limit <= 0 || limit > 200000) {
            QSKIP("the kernel's event queue is too long to fill here");
        }
        FileTree tree;
        const QString root = tree.folder("watched");
        DirectoryWatcher watcher(root);
        QSignalSpy added(&watcher, &DirectoryWatcher::added);
        QSignalSpy errors(&watcher, &DirectoryWatcher::error);
        watcher.start();

        // Each file gives three events (created, opened, closed); the loop is not served
        // meanwhile, so the queue fills up.
        const int count = limit / 3 + 200;
        for (int i = 0; i < count; ++i) {
            writeFile(root + QString("/f%1.png").arg(i), "x");
        }
        const QString last = root + QString("/f%1.png").arg(count - 1);
        QTRY_VERIFY_WITH_TIMEOUT(paths(added).contains(last), 20000);
        // The overflow is reported through error at least once.
        QVERIFY(!errors.isEmpty());
        const QStringList reported = paths(added);
        // The set collapses duplicates, so this checks that each of the count names was reported
        // at least once.
        QCOMPARE(QSet<QString>(reported.cbegin(), reported.cend()).size(), count);
    }

    // Watchers share one inotify instance, so a user's limit of instances is never reached.
    void manyWatchersShareOneInotifyInstance() {
        FileTree tree;
        std::vector<std::unique_ptr<DirectoryWatcher>> watchers;
        // Counted relative to the start, since descriptors held elsewhere in the process would
        // otherwise be included.
        const int before = inotifyInstances();
        for (int i = 0; i < 200; ++i) {
            watchers.push_back(std::make_unique<DirectoryWatcher>(tree.folder(QString("w%1").arg(i))));
            watchers.back()->start();
        }
        // Two hundred started watchers add exactly one inotify instance.
        QCOMPARE(inotifyInstances() - before, 1);
        // The same folder watched twice is reported to both, and goes on for one when the
        // other stops.
        DirectoryWatcher again(tree.path("w7"));
        QSignalSpy first(watchers[7].get(), &DirectoryWatcher::added);
        QSignalSpy second(&again, &DirectoryWatcher::added);
        again.start();
        writeFile(tree.path("w7/a.png"), "x");
        QTRY_COMPARE(paths(first), QStringList{tree.path("w7/a.png")});
        QTRY_COMPARE(paths(second), QStringList{tree.path("w7/a.png")});
        // Destroying watcher 7 leaves the second watcher on w7 still receiving events.
        watchers[7].reset();
        writeFile(tree.path("w7/b.png"), "x");
        QTRY_VERIFY(paths(second).contains(tree.path("w7/b.png")));
        watchers.clear();
        // With again still alive, the shared instance stays open after all 200 watchers are gone.
        QCOMPARE(inotifyInstances() - before, 1);
    }

    void aMissingFolderFailsToStart() {
        FileTree tree;
        DirectoryWatcher watcher(tree.path("missing"));
        // The constructor accepts a missing folder; start throws std::runtime_error.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, watcher.start());
    }
};

QTEST_GUILESS_MAIN(DirectoryWatcherTest)
#include "DirectoryWatcherTest.moc"
