/*
 * Checks how AppSettings is built, read from stored JSON, written back and copied with changes.
 * Two sets of defaults are in play: a default-constructed value has quality 70, while a record
 * read from an empty object gets 80 for quality and matches the fresh value in every other field.
 * Reading is tested key by key through a data table, so one bad value shows its effect without
 * hiding the others. Writing is checked against exact text, which fixes both the set of keys and
 * their order.
 */
#include "features/settings/models/AppSettings.hpp"
#include "support/Printers.hpp"

#include <QTest>

using namespace app;
using Json = nlohmann::ordered_json;

class AppSettingsTest : public QObject {
    Q_OBJECT

private slots:
    // The last check compares whole values through copyWith rather than field by field, so a
    // difference in any field, not just those listed here, makes it fail.
    void freshAndStoredDefaultsDifferOnlyInQuality() {
        const AppSettings fresh;
        QCOMPARE(fresh.quality(), 70);
        QCOMPARE(fresh.preset(), CompressionPreset::balanced);
        QCOMPARE(fresh.outputFolder(), QString());
        QCOMPARE(fresh.replaceOriginal(), false);
        QCOMPARE(fresh.analyticsEnabled(), true);
        QCOMPARE(fresh.autoStartCompression(), true);
        QCOMPARE(fresh.targetFormats(), QStringList{"auto"});

        // An empty object gives every key its stored-record default; quality is the only one of
        // those that differs from the fresh value.
        const AppSettings fromEmpty = AppSettings::fromJson(Json::object());
        QCOMPARE(fromEmpty.quality(), 80);
        QCOMPARE(fromEmpty.copyWith({.quality = 70}), fresh);
    }

    // Each key is read on its own: a bad value takes that key's stored-record default and
    // leaves the others as stored (a user who switched analytics off stays off).
    void badKeyFallsBackAloneAndTheOthersKeepTheirValues_data() {
        // Each row gives a stored JSON text and the values expected after reading it;
        // replaceOriginal and autoStartCompression have no column, so their reading is not checked
        // here.
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("quality");
        QTest::addColumn<CompressionPreset>("preset");
        QTest::addColumn<QString>("outputFolder");
        QTest::addColumn<bool>("analytics");
        QTest::addColumn<QStringList>("formats");

        // rest holds three valid keys and with() puts the key under test in front. For example,
        // with(R"("quality": 50)") gives {"quality": 50, "outputFolder": "/out", ...}, so every
        // row built this way expects "/out", false and {"webp"} to come through untouched.
        const char* rest = R"("outputFolder": "/out", "analyticsEnabled": false, "targetFormats": ["webp"])";
        auto with = [&](const char* first) { return QByteArray("{") + first + ", " + rest + "}"; };
        // Quality is accepted only as an in-range JSON integer. 70.0 is a float, "60" is text and
        // 99999999999 exceeds an int, so these rows and the null row all fall back to 80.
        QTest::newRow("quality 70.0") << with(R"("quality": 70.0)") << 80 << CompressionPreset::balanced << "/out" << false
                                      << QStringList{"webp"};
        QTest::newRow("quality as text") << with(R"("quality": "60")") << 80 << CompressionPreset::balanced << "/out"
                                         << false << QStringList{"webp"};
        QTest::newRow("quality out of range") << with(R"("quality": 99999999999)") << 80 << CompressionPreset::balanced
                                              << "/out" << false << QStringList{"webp"};
        QTest::newRow("quality null") << with(R"("quality": null)") << 80 << CompressionPreset::balanced << "/out"
                                      << false << QStringList{"webp"};
        QTest::newRow("quality 50") << with(R"("quality": 50)") << 50 << CompressionPreset::balanced << "/out" << false
                                    << QStringList{"webp"};
        // Presets match by exact lower-case name only: "Balanced", "ultra" and the number 2 all
        // fall back to balanced, even though 2 equals max's enum value.
        QTest::newRow("preset Balanced") << with(R"("preset": "Balanced")") << 80 << CompressionPreset::balanced
                                         << "/out" << false << QStringList{"webp"};
        QTest::newRow("preset ultra") << with(R"("preset": "ultra")") << 80 << CompressionPreset::balanced << "/out"
                                      << false << QStringList{"webp"};
        QTest::newRow("preset a number") << with(R"("preset": 2)") << 80 << CompressionPreset::balanced << "/out"
                                         << false << QStringList{"webp"};
        QTest::newRow("preset max") << with(R"("preset": "max")") << 80 << CompressionPreset::max << "/out" << false
                                    << QStringList{"webp"};
        // These rows are written out in full without an outputFolder of "/out", so they expect the
        // empty folder default.
        QTest::newRow("output folder a number")
            << QByteArray(R"({"outputFolder": 3, "analyticsEnabled": false, "targetFormats": ["webp"]})") << 80
            << CompressionPreset::balanced << "" << false << QStringList{"webp"};
        // The text "no" is not a boolean, so only analytics takes its default true; quality 60 and
        // the formats are still read.
        QTest::newRow("analytics as text")
            << QByteArray(R"({"quality": 60, "analyticsEnabled": "no", "targetFormats": ["webp"]})") << 60
            << CompressionPreset::balanced << "" << true << QStringList{"webp"};
        // A single string is not taken as a one-entry list; the whole key falls back to {"auto"}.
        QTest::newRow("formats a text")
            << QByteArray(R"({"quality": 60, "analyticsEnabled": false, "targetFormats": "webp"})") << 60
            << CompressionPreset::balanced << "" << false << QStringList{"auto"};
        // An empty array is kept as an empty list and is not replaced by the default.
        QTest::newRow("formats empty") << QByteArray(R"({"targetFormats": []})") << 80 << CompressionPreset::balanced
                                       << "" << true << QStringList{};
        // Array entries of any JSON type are kept as text: 1 becomes "1", 1.5 "1.5", true "true"
        // and null "null".
        QTest::newRow("formats hold other values")
            << QByteArray(R"({"targetFormats": [1, "avif", 1.5, true, null]})") << 80 << CompressionPreset::balanced
            << "" << true << QStringList{"1", "avif", "1.5", "true", "null"};
    }
    void badKeyFallsBackAloneAndTheOthersKeepTheirValues() {
        QFETCH(QByteArray, stored);
        QFETCH(int, quality);
        QFETCH(CompressionPreset, preset);
        QFETCH(QString, outputFolder);
        QFETCH(bool, analytics);
        QFETCH(QStringList, formats);
        // Each row's text goes through Json::parse first, so every row must be valid JSON; only
        // fromJson's handling of the parsed values is under test.
        const AppSettings settings = AppSettings::fromJson(Json::parse(stored.toStdString()));
        QCOMPARE(settings.quality(), quality);
        QCOMPARE(settings.preset(), preset);
        QCOMPARE(settings.outputFolder(), outputFolder);
        QCOMPARE(settings.analyticsEnabled(), analytics);
        QCOMPARE(settings.targetFormats(), formats);
    }

    void fromJsonRefusesWhatIsNotAnObject() {
        // Only a top level that is not an object throws; an object with bad values is read with
        // per-key fallbacks, as above.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, AppSettings::fromJson(Json::array()));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, AppSettings::fromJson(Json("x")));
    }

    void storedFormHasAllSevenKeysInOrder() {
        // Constructor arguments follow the stored key order: quality, preset, outputFolder,
        // replaceOriginal, analyticsEnabled, autoStartCompression, targetFormats. Values differ
        // from the defaults so that a swapped field shows in the text.
        const AppSettings settings(60, CompressionPreset::web, "/out", true, false, false, {"webp", "avif"});
        const Json json = settings.toJson();
        // ordered_json keeps insertion order, so this exact string checks that toJson inserts the
        // keys in that order.
        QCOMPARE(QString::fromStdString(json.dump()),
                 QStringLiteral(R"({"quality":60,"preset":"web","outputFolder":"/out","replaceOriginal":true,)"
                                R"("analyticsEnabled":false,"autoStartCompression":false,"targetFormats":["webp","avif"]})"));
        // Reading back what was written must give an equal value.
        QCOMPARE(AppSettings::fromJson(json), settings);
        // The default quality must be written as an integer, because a stored 70.0 would be read
        // back as the fallback 80, per the rows above.
        QVERIFY(Json(AppSettings().toJson())["quality"].is_number_integer());
    }

    // One row per case below; the six cases cover every field except replaceOriginal.
    void copyWithKeepsEveryFieldNotGiven_data() {
        QTest::addColumn<int>("field");
        for (int field = 0; field < 6; ++field) {
            QTest::addRow("field %d", field) << field;
        }
    }
    void copyWithKeepsEveryFieldNotGiven() {
        QFETCH(int, field);
        // base differs from the defaults in every field, so a copyWith that reset a field instead
        // of keeping it would show.
        const AppSettings base(40, CompressionPreset::max, "/o", true, false, false, {"png"});
        AppSettingsChanges changes;
        AppSettings expected = base;
        switch (field) {
        case 0:
            changes.quality = 30;
            expected = AppSettings(30, CompressionPreset::max, "/o", true, false, false, {"png"});
            break;
        case 1:
            changes.preset = CompressionPreset::web;
            expected = AppSettings(40, CompressionPreset::web, "/o", true, false, false, {"png"});
            break;
        case 2:
            // Giving an empty QString is a real change that clears "/o", so a value given as empty
            // is told apart from one not given.
            changes.outputFolder = QString();
            expected = AppSettings(40, CompressionPreset::max, "", true, false, false, {"png"});
            break;
        case 3:
            changes.analyticsEnabled = true;
            expected = AppSettings(40, CompressionPreset::max, "/o", true, true, false, {"png"});
            break;
        case 4:
            changes.autoStartCompression = true;
            expected = AppSettings(40, CompressionPreset::max, "/o", true, false, true, {"png"});
            break;
        case 5:
            changes.targetFormats = QStringList{};
            expected = AppSettings(40, CompressionPreset::max, "/o", true, false, false, {});
            break;
        }
        QCOMPARE(base.copyWith(changes), expected);
        // An empty change set must leave every field as it was.
        QCOMPARE(base.copyWith({}), base);
    }

    void presetNamesAndTextForms() {
        // presetFromName is case-sensitive and gives an empty optional for unknown names; toText
        // gives the enum-qualified form, not the stored name.
        QCOMPARE(presetFromName("web"), std::optional(CompressionPreset::web));
        QCOMPARE(presetFromName("MAX"), std::optional<CompressionPreset>());
        QCOMPARE(toText(CompressionPreset::balanced), QStringLiteral("CompressionPreset.balanced"));
        QCOMPARE(static_cast<int>(CompressionPreset::max), 2);
    }
};

QTEST_GUILESS_MAIN(AppSettingsTest)
#include "AppSettingsTest.moc"
