/*
 * Tests the WatchedFolder value type and FolderWatcherService::isImage, with no files or event
 * loop. WatchedFolder::create gives a new folder an id. toJson writes nine keys in a fixed order
 * and leaves out the file counters. fromJson fills defaults for missing or null optional keys and
 * throws std::invalid_argument for malformed records. copyWith replaces only the fields it is
 * given.
 */
#include <QTest>
#include <QUuid>

#ifndef Q_MOC_RUN
#include "features/watcher/models/WatchedFolder.hpp"
#include "features/watcher/services/FolderWatcherService.hpp"

#include <nlohmann/json.hpp>
#endif

using namespace app;
using Json = nlohmann::ordered_json;

class WatchedFolderTest : public QObject {
    Q_OBJECT

private slots:
    void createMakesAnEnabledFlatFolderWithAFreshId() {
        // Two folders made for the same path still get different ids, each a random (version 4)
        // UUID.
        const WatchedFolder a = WatchedFolder::create("/photos");
        const WatchedFolder b = WatchedFolder::create("/photos");
        QCOMPARE(a.path(), QStringLiteral("/photos"));
        QVERIFY(a.isEnabled());
        QVERIFY(!a.isRecursive());
        QVERIFY(!a.qualityOverride() && !a.presetOverride() && !a.autoConvertOverride() &&
                !a.targetFormatsOverride() && !a.outputDirectoryOverride());
        QCOMPARE(QUuid::fromString(a.id()).version(), QUuid::Random);
        QVERIFY(a.id() != b.id());
    }

    void toJsonWritesAllNineKeysInOrderWithoutTheCounters() {
        // The last two arguments are the counters, totalFiles 7 and processedFiles 3. toJson
        // leaves them out, and writes each absent override as null instead of dropping it.
        const WatchedFolder bare("id-1", "/photos", false, true, std::nullopt, std::nullopt, std::nullopt,
                                 std::nullopt, std::nullopt, 7, 3);
        QCOMPARE(bare.toJson().dump(),
                 std::string(R"({"id":"id-1","path":"/photos","isRecursive":false,"isEnabled":true,)"
                             R"("qualityOverride":null,"presetOverride":null,"autoConvertOverride":null,)"
                             R"("targetFormatsOverride":null,"outputDirectoryOverride":null})"));

        // The max preset is written as its index 2. Reading the JSON back gives an equal folder,
        // with both counters at their default.
        const WatchedFolder full("id-2", "/shots", true, false, 40, CompressionPreset::max, true,
                                 QStringList{"webp", "avif"}, QString("/out"));
        QCOMPARE(full.toJson().dump(),
                 std::string(R"({"id":"id-2","path":"/shots","isRecursive":true,"isEnabled":false,)"
                             R"("qualityOverride":40,"presetOverride":2,"autoConvertOverride":true,)"
                             R"("targetFormatsOverride":["webp","avif"],"outputDirectoryOverride":"/out"})"));
        QCOMPARE(WatchedFolder::fromJson(full.toJson()), full);
    }

    void fromJsonFillsDefaults() {
        // A null isRecursive reads as false, a missing isEnabled as true, and preset index 0 as
        // web. An empty format list stays an empty override rather than none, and both counters
        // start at 0.
        const WatchedFolder folder = WatchedFolder::fromJson(Json::parse(
            R"({"id":"x","path":"/p","isRecursive":null,"presetOverride":0,"targetFormatsOverride":[]})"));
        QVERIFY(!folder.isRecursive());
        QVERIFY(folder.isEnabled());
        QCOMPARE(folder.presetOverride(), std::optional(CompressionPreset::web));
        QCOMPARE(folder.targetFormatsOverride(), std::optional(QStringList{}));
        QCOMPARE(folder.totalFiles(), 0);
        QCOMPARE(folder.processedFiles(), 0);
    }

    void fromJsonRefusesBadRecords_data() {
        // Each row is valid JSON that fromJson must refuse with std::invalid_argument. The rows
        // cover a non-object, a missing or null id or path, a field of the wrong type, a quality
        // written with a fraction, a preset index outside 0 to 2, and a preset given by name. A
        // null path is refused, although a null isRecursive is accepted.
        QTest::addColumn<QString>("json");
        QTest::newRow("not an object") << R"(["x"])";
        QTest::newRow("no id") << R"({"path":"/p"})";
        QTest::newRow("null path") << R"({"id":"x","path":null})";
        QTest::newRow("id not a text") << R"({"id":5,"path":"/p"})";
        QTest::newRow("flag not a boolean") << R"({"id":"x","path":"/p","isEnabled":"yes"})";
        QTest::newRow("quality with a fraction") << R"({"id":"x","path":"/p","qualityOverride":70.0})";
        QTest::newRow("preset below range") << R"({"id":"x","path":"/p","presetOverride":-1})";
        QTest::newRow("preset above range") << R"({"id":"x","path":"/p","presetOverride":3})";
        QTest::newRow("preset by name") << R"({"id":"x","path":"/p","presetOverride":"max"})";
        QTest::newRow("format not a text") << R"({"id":"x","path":"/p","targetFormatsOverride":["webp",1]})";
        QTest::newRow("output not a text") << R"({"id":"x","path":"/p","outputDirectoryOverride":false})";
    }
    void fromJsonRefusesBadRecords() {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, WatchedFolder::fromJson(Json::parse(json.toStdString())));
    }

    void copyWithKeepsWhatIsNotGiven() {
        const WatchedFolder folder("id", "/p", true, true, 50, CompressionPreset::web, false, QStringList{"png"},
                                   QString("/out"), 4, 2);
        // An empty change list gives an equal folder, counters included.
        const WatchedFolder same = folder.copyWith({});
        QCOMPARE(same, folder);

        // Only the four named fields change; the id, recursion, quality, output folder and
        // totalFiles keep their values.
        const WatchedFolder changed = folder.copyWith({.isEnabled = false,
                                                       .presetOverride = CompressionPreset::max,
                                                       .targetFormatsOverride = QStringList{"avif"},
                                                       .processedFiles = 3});
        QVERIFY(!changed.isEnabled());
        QCOMPARE(changed.presetOverride(), std::optional(CompressionPreset::max));
        QCOMPARE(changed.targetFormatsOverride(), std::optional(QStringList{"avif"}));
        QCOMPARE(changed.processedFiles(), 3);
        QCOMPARE(changed.totalFiles(), 4);
        QCOMPARE(changed.id(), folder.id());
        QCOMPARE(changed.isRecursive(), true);
        QCOMPARE(changed.qualityOverride(), std::optional(50));
        QCOMPARE(changed.outputDirectoryOverride(), std::optional(QString("/out")));
    }

    void imagesAreToldByTheirExtension_data() {
        // Each row gives a path and whether it counts as an image. Case is ignored. The extension
        // is what follows the last dot of the file name, so b.txt.png counts and .b.png.tmp does
        // not, while a name made only of a dot and an extension has none. heic is not among the
        // watched extensions.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("image");
        QTest::newRow("png") << "/a/b.png" << true;
        QTest::newRow("upper case") << "/a/B.JPEG" << true;
        QTest::newRow("jpg webp avif") << "x.jpg" << true;
        QTest::newRow("avif") << "/a/x.avif" << true;
        QTest::newRow("webp") << "/a/x.WebP" << true;
        QTest::newRow("heic is not watched") << "/a/x.heic" << false;
        QTest::newRow("hidden name without extension") << "/a/.png" << false;
        QTest::newRow("no dot") << "/a/png" << false;
        QTest::newRow("dot in the folder only") << "/a.png/file" << false;
        QTest::newRow("temporary engine output") << "/a/.b.png.tmp" << false;
        QTest::newRow("double extension") << "/a/b.txt.png" << true;
    }
    void imagesAreToldByTheirExtension() {
        QFETCH(QString, path);
        QFETCH(bool, image);
        QCOMPARE(FolderWatcherService::isImage(path), image);
    }
};

QTEST_GUILESS_MAIN(WatchedFolderTest)
#include "WatchedFolderTest.moc"
