/*
 * Exercises a key-value store that keeps strings, string lists and bools in one JSON object file,
 * with every read and write returned as an awaitable task. The tests plant raw file contents
 * through a temporary store helper and then check the parsed file after operations. The cases
 * cover reopening, removal, type mismatches, unreadable or non-object files, lists with non-text
 * elements, several stores sharing one file, ordering of queued writes, flushing on destruction,
 * failing paths and the default file location.
 */
#include "core/async/Tasks.hpp"
#include "core/storage/PreferenceStore.hpp"
#include "support/TemporaryPreferenceStore.hpp"
#include "support/TestScopes.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace app;
using app::testing::await;
using Json = nlohmann::ordered_json;

namespace {
// Compares JSON by its dumped text. With ordered_json this also checks the order of keys in the
// file, not only the set of keys.
QString dumped(const Json& json) {
    return QString::fromStdString(json.dump());
}
}  // namespace

class PreferenceStoreTest : public QObject {
    Q_OBJECT

private slots:
    // A value is written by one store, that store is destroyed, and a new store on the same path
    // reads it back. A key that was never written reads as an empty optional, not as an error.
    void valuesSurviveANewStoreOnTheSameFile() {
        testing::TemporaryPreferenceStore temp;
        {
            PreferenceStore store(temp.filePath());
            await(store.setString("app_settings", QStringLiteral("{\"quality\":70}")));
            // The non-ASCII element checks that text goes through the file and back unchanged.
            await(store.setStringList("watched_folders", {QStringLiteral("a"), QStringLiteral("ü b")}));
            await(store.setBool("hasSeenOnboarding", true));
        }
        PreferenceStore reopened(temp.filePath());
        QCOMPARE(await(reopened.getString("app_settings")), std::optional<QString>(QStringLiteral("{\"quality\":70}")));
        QCOMPARE(await(reopened.getStringList("watched_folders")),
                 std::optional<QStringList>({QStringLiteral("a"), QStringLiteral("ü b")}));
        QCOMPARE(await(reopened.getBool("hasSeenOnboarding")), std::optional<bool>(true));
        QCOMPARE(await(reopened.getBool("hasSeenMainTutorial")), std::optional<bool>());
    }

    void removeForgetsAKey() {
        testing::TemporaryPreferenceStore temp;
        PreferenceStore store(temp.filePath());
        await(store.setBool("auto_start_enabled", false));
        await(store.remove("auto_start_enabled"));
        QCOMPARE(await(store.getBool("auto_start_enabled")), std::optional<bool>());
        // The key is gone from the file itself as well as from reads.
        QVERIFY(!temp.stored().contains("auto_start_enabled"));
    }

    // A value stored as one JSON type and read through a getter for another type throws
    // PreferenceStoreError. It is never converted: the string "true" does not become a bool.
    void readOfAnotherKindFails_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("wanted");
        QTest::newRow("bool read as text") << QByteArray(R"({"k": true})") << "string";
        QTest::newRow("text read as bool") << QByteArray(R"({"k": "true"})") << "bool";
        QTest::newRow("text read as list") << QByteArray(R"({"k": "a"})") << "list";
    }
    void readOfAnotherKindFails() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, wanted);
        testing::TemporaryPreferenceStore temp;
        temp.plantRaw(stored);
        PreferenceStore store(temp.filePath());
        // Data columns hold values, not callables, so the getter to call is chosen from the name
        // in the row.
        if (wanted == "string") {
            QVERIFY_THROWS_EXCEPTION(PreferenceStoreError, await(store.getString("k")));
        } else if (wanted == "bool") {
            QVERIFY_THROWS_EXCEPTION(PreferenceStoreError, await(store.getBool("k")));
        } else {
            QVERIFY_THROWS_EXCEPTION(PreferenceStoreError, await(store.getStringList("k")));
        }
    }

    // Content that is not a JSON object reads as if no keys were stored and logs a warning. The
    // next write then replaces the whole file with just the written key, and the original bytes
    // are first copied to the unreadable-copy path.
    void fileThatIsNotAnObjectReadsEmptyAndIsReplacedByTheNextWrite_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("not JSON") << QByteArray("{\"app_settings\": ");
        QTest::newRow("an array") << QByteArray("[1, 2]");
        QTest::newRow("empty file") << QByteArray();
        // The explicit length keeps the array from stopping at its embedded zero byte.
        QTest::newRow("binary") << QByteArray("\xff\xfe\x00\x01", 4);
    }
    void fileThatIsNotAnObjectReadsEmptyAndIsReplacedByTheNextWrite() {
        QFETCH(QByteArray, stored);
        testing::TemporaryPreferenceStore temp;
        temp.plantRaw(stored);
        PreferenceStore store(temp.filePath());
        // The expected warning is registered before the read, so the test also fails if that
        // warning is never logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a JSON object"));
        QCOMPARE(await(store.getString("app_settings")), std::optional<QString>());
        await(store.setBool("hasSeenOnboarding", true));
        QCOMPARE(dumped(temp.stored()), dumped(Json({{"hasSeenOnboarding", true}})));
        // What could not be understood is kept beside the store, byte for byte.
        QFile copy(PreferenceStore::unreadableCopyPath(temp.filePath()));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), stored);
    }

    // Reading a list skips elements that are not strings. Writing puts the new strings first and
    // keeps the skipped elements after them in their old order, and other keys are left untouched.
    void listElementsThatAreNotTextsAreSkippedAndKept() {
        testing::TemporaryPreferenceStore temp;
        temp.plantRaw(R"({"watched_folders": ["a", 1, "b", {"id": 2}, null], "other": true})");
        PreferenceStore store(temp.filePath());
        QCOMPARE(await(store.getStringList("watched_folders")), std::optional<QStringList>({"a", "b"}));
        await(store.setStringList("watched_folders", {"c"}));
        QCOMPARE(dumped(temp.stored()),
                 dumped(Json::parse(R"({"watched_folders": ["c", 1, {"id": 2}, null], "other": true})")));
    }

    // Each store changes only its own keys, also when both read the file long before.
    void twoStoresOnOneFileKeepEachOthersKeys() {
        // Both stores have read the file before either writes. The expected file shows each write
        // merged into what is on disk at that moment, with new keys appended in write order.
        // Removing a key that does not exist changes nothing.
        testing::TemporaryPreferenceStore temp;
        temp.plant({{"compression_history", "[]"}});
        PreferenceStore first(temp.filePath());
        PreferenceStore second(temp.filePath());
        QCOMPARE(await(first.getString("compression_history")), std::optional<QString>("[]"));
        QCOMPARE(await(second.getString("compression_history")), std::optional<QString>("[]"));

        await(first.setString("compression_history", "[1]"));
        await(second.setString("app_settings", "{}"));
        await(second.remove("missing"));
        await(first.setBool("hasSeenOnboarding", true));
        QCOMPARE(dumped(temp.stored()),
                 dumped(Json({{"compression_history", "[1]"}, {"app_settings", "{}"}, {"hasSeenOnboarding", true}})));
        // A later store sees all of it; the first one sees what the second wrote after its own write.
        QCOMPARE(await(PreferenceStore(temp.filePath()).getString("app_settings")), std::optional<QString>("{}"));
        // The first store's later read returns the key the second store wrote, so a write does not
        // leave the store holding its earlier snapshot.
        QCOMPARE(await(first.getString("app_settings")), std::optional<QString>("{}"));
    }

    // Both stores write on worker threads at the same time; the lock keeps every key.
    void concurrentWritersLoseNoKey() {
        testing::TemporaryPreferenceStore temp;
        PreferenceStore first(temp.filePath());
        PreferenceStore second(temp.filePath());
        std::vector<QCoro::Task<void>> writes;
        // The loop queues 30 writes for each store with distinct keys, so the file must end with
        // 60 keys. A lost update would show up as a smaller count.
        for (int i = 0; i < 30; ++i) {
            writes.push_back(first.setString(QString("first_%1").arg(i), "x"));
            writes.push_back(second.setString(QString("second_%1").arg(i), "y"));
            // Let each write start before the next is asked for, so that they overlap.
            QCoreApplication::processEvents();
        }
        for (QCoro::Task<void>& write : writes) {
            await(std::move(write));
        }
        // 60u is unsigned because JSON sizes are unsigned.
        QCOMPARE(temp.stored().size(), 60u);
    }

    // The loop queues 101 writes of the same key, with a removal after the write of 50. The queue
    // is applied in order, so the removal is overwritten again and only "100" remains in the file.
    void aBurstIsWrittenInOrderAndTheLastValueWins() {
        testing::TemporaryPreferenceStore temp;
        PreferenceStore store(temp.filePath());
        std::vector<QCoro::Task<void>> writes;
        for (int quality = 0; quality <= 100; ++quality) {
            writes.push_back(store.setString("app_settings", QString::number(quality)));
            if (quality == 50) {
                writes.push_back(store.remove("app_settings"));
            }
        }
        // Read back before anything is on disk: the last change asked for.
        QCOMPARE(await(store.getString("app_settings")), std::optional<QString>("100"));
        for (QCoro::Task<void>& write : writes) {
            await(std::move(write));
        }
        QCOMPARE(dumped(temp.stored()), dumped(Json({{"app_settings", "100"}})));
    }

    // launch starts the writes without awaiting them. When the store is destroyed at the end of
    // the scope, both changes must already be in the file.
    void changesNotYetWrittenAreWrittenWhenTheStoreGoes() {
        testing::TemporaryPreferenceStore temp;
        {
            PreferenceStore store(temp.filePath());
            launch(store.setBool("hasSeenOnboarding", true));
            launch(store.setString("app_settings", "{}"));
        }
        QCOMPARE(dumped(temp.stored()), dumped(Json({{"hasSeenOnboarding", true}, {"app_settings", "{}"}})));
    }

    // A directory at the file path makes the read throw. The write throws too, rather than
    // replacing content that could not be read, and the directory is left in place.
    void unreadableFileFailsReadsAndWrites() {
        testing::TemporaryPreferenceStore temp;
        // A folder where the file should be: reading it fails even for root.
        QVERIFY(QDir().mkpath(temp.filePath()));
        PreferenceStore store(temp.filePath());
        QVERIFY_THROWS_EXCEPTION(PreferenceStoreError, await(store.getString("app_settings")));
        // Writing would replace whatever could not be read: refused as well.
        QVERIFY_THROWS_EXCEPTION(PreferenceStoreError, await(store.setString("app_settings", "{}")));
        QVERIFY(QFileInfo(temp.filePath()).isDir());
    }

    // The parent of the path is a regular file, so the directory cannot be created. The read
    // before the write sees no key and no error.
    void failedWriteKeepsTheLastStoredValue() {
        QTemporaryDir dir;
        QFile blocker(dir.filePath("not-a-folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The parent of the file is a regular file, so no write can succeed.
        PreferenceStore store(dir.filePath("not-a-folder/Sablefin/preferences.json"));
        QCOMPARE(await(store.getBool("hasSeenOnboarding")), std::optional<bool>());
        QVERIFY_THROWS_EXCEPTION(PreferenceStoreError, await(store.setBool("hasSeenOnboarding", true)));
        // The failed write does not leave its value behind in the store: the read still finds no
        // key.
        QCOMPARE(await(store.getBool("hasSeenOnboarding")), std::optional<bool>());
    }

    void writeKeepsTheOtherKeysAndLeavesNoTemporaryFile() {
        testing::TemporaryPreferenceStore temp;
        temp.plant({{"watched_folders", {"x"}}, {"hasSeenOnboarding", true}});
        PreferenceStore store(temp.filePath());
        await(store.setString("app_settings", "{}"));
        QCOMPARE(dumped(temp.stored()),
                 dumped(Json({{"watched_folders", {"x"}}, {"hasSeenOnboarding", true}, {"app_settings", "{}"}})));
        // Hidden files are listed as well, so a dot-named file left beside the store would also
        // make the comparison fail.
        const QStringList left = QDir(QFileInfo(temp.filePath()).path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, QStringList{"preferences.json"});
    }

    // The task is not ready right after the call, so even a read from an existing file only
    // completes once it is awaited.
    void readCompletesOnTheEventLoopNotInsideTheCall() {
        testing::TemporaryPreferenceStore temp;
        temp.plant({{"hasSeenOnboarding", true}});
        PreferenceStore store(temp.filePath());
        auto task = store.getBool("hasSeenOnboarding");
        QVERIFY(!task.isReady());
        QCOMPARE(await(std::move(task)), std::optional<bool>(true));
    }

    // An absolute XDG_CONFIG_HOME is used as the base. When it is unset or relative, the base
    // falls back to .config under the home directory.
    void defaultFileFollowsTheConfigHome_data() {
        QTest::addColumn<QByteArray>("configHome");
        QTest::addColumn<QString>("expected");
        QTest::newRow("set") << QByteArray("/tmp/cfg") << "/tmp/cfg/Sablefin/preferences.json";
        QTest::newRow("unset") << QByteArray() << QDir::homePath() + "/.config/Sablefin/preferences.json";
        QTest::newRow("relative is ignored") << QByteArray("rel/cfg")
                                             << QDir::homePath() + "/.config/Sablefin/preferences.json";
    }
    void defaultFileFollowsTheConfigHome() {
        QFETCH(QByteArray, configHome);
        QFETCH(QString, expected);
        testing::EnvironmentScope environment;
        if (configHome.isEmpty()) {
            environment.unset("XDG_CONFIG_HOME");
        } else {
            environment.setBytes("XDG_CONFIG_HOME", configHome);
        }
        QCOMPARE(PreferenceStore::defaultFilePath(), expected);
    }
};

QTEST_GUILESS_MAIN(PreferenceStoreTest)
#include "PreferenceStoreTest.moc"
