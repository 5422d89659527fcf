#include "core/storage/PreferenceStore.hpp"
#include "support/TemporaryPreferenceStore.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace app;
using app::testing::await;
using Json = nlohmann::ordered_json;

namespace {
QString dumped(const Json& json) {
    return QString::fromStdString(json.dump());
}
}  // namespace

class PreferenceStoreTest : public QObject {
    Q_OBJECT

private slots:
    void valuesSurviveANewStoreOnTheSameFile() {
        testing::TemporaryPreferenceStore temp;
        {
            PreferenceStore store(temp.filePath());
            await(store.setString("app_settings", QStringLiteral("{\"quality\":70}")));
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
        QVERIFY(!temp.stored().contains("auto_start_enabled"));
    }

    void readOfAnotherKindFails_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("wanted");
        QTest::newRow("bool read as text") << QByteArray(R"({"k": true})") << "string";
        QTest::newRow("text read as bool") << QByteArray(R"({"k": "true"})") << "bool";
        QTest::newRow("text read as list") << QByteArray(R"({"k": "a"})") << "list";
        QTest::newRow("list holding a number") << QByteArray(R"({"k": ["a", 1]})") << "list";
    }
    void readOfAnotherKindFails() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, wanted);
        testing::TemporaryPreferenceStore temp;
        temp.plantRaw(stored);
        PreferenceStore store(temp.filePath());
        if (wanted == "string") {
            QVERIFY_THROWS_EXCEPTION(PreferenceStoreError, await(store.getString("k")));
        } else if (wanted == "bool") {
            QVERIFY_THROWS_EXCEPTION(PreferenceStoreError, await(store.getBool("k")));
        } else {
            QVERIFY_THROWS_EXCEPTION(PreferenceStoreError, await(store.getStringList("k")));
        }
    }

    void fileThatIsNotAnObjectReadsEmptyAndIsReplacedByTheNextWrite_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("not JSON") << QByteArray("{\"app_settings\": ");
        QTest::newRow("an array") << QByteArray("[1, 2]");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("binary") << QByteArray("\xff\xfe\x00\x01", 4);
    }
    void fileThatIsNotAnObjectReadsEmptyAndIsReplacedByTheNextWrite() {
        QFETCH(QByteArray, stored);
        testing::TemporaryPreferenceStore temp;
        temp.plantRaw(stored);
        PreferenceStore store(temp.filePath());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a JSON object"));
        QCOMPARE(await(store.getString("app_settings")), std::optional<QString>());
        await(store.setBool("hasSeenOnboarding", true));
        QCOMPARE(dumped(temp.stored()), dumped(Json({{"hasSeenOnboarding", true}})));
    }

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

    void failedWriteKeepsTheLastStoredValue() {
        QTemporaryDir dir;
        QFile blocker(dir.filePath("not-a-folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The parent of the file is a regular file, so no write can succeed.
        PreferenceStore store(dir.filePath("not-a-folder/Sablefin/preferences.json"));
        QCOMPARE(await(store.getBool("hasSeenOnboarding")), std::optional<bool>());
        QVERIFY_THROWS_EXCEPTION(PreferenceStoreError, await(store.setBool("hasSeenOnboarding", true)));
        QCOMPARE(await(store.getBool("hasSeenOnboarding")), std::optional<bool>());
    }

    void writeKeepsTheOtherKeysAndLeavesNoTemporaryFile() {
        testing::TemporaryPreferenceStore temp;
        temp.plant({{"watched_folders", {"x"}}, {"hasSeenOnboarding", true}});
        PreferenceStore store(temp.filePath());
        await(store.setString("app_settings", "{}"));
        QCOMPARE(dumped(temp.stored()),
                 dumped(Json({{"watched_folders", {"x"}}, {"hasSeenOnboarding", true}, {"app_settings", "{}"}})));
        const QStringList left = QDir(QFileInfo(temp.filePath()).path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, QStringList{"preferences.json"});
    }

    void readCompletesOnTheEventLoopNotInsideTheCall() {
        testing::TemporaryPreferenceStore temp;
        temp.plant({{"hasSeenOnboarding", true}});
        PreferenceStore store(temp.filePath());
        auto task = store.getBool("hasSeenOnboarding");
        QVERIFY(!task.isReady());
        QCOMPARE(await(std::move(task)), std::optional<bool>(true));
    }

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
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        if (configHome.isEmpty()) {
            qunsetenv("XDG_CONFIG_HOME");
        } else {
            qputenv("XDG_CONFIG_HOME", configHome);
        }
        const QString actual = PreferenceStore::defaultFilePath();
        qputenv("XDG_CONFIG_HOME", saved);
        QCOMPARE(actual, expected);
    }
};

QTEST_GUILESS_MAIN(PreferenceStoreTest)
#include "PreferenceStoreTest.moc"
