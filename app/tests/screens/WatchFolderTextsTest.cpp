/*
 * Tests the pure helpers behind the watch-folder screens. WatchFolderTexts turns a WatchedFolder
 * into its override summary, progress text and fill, and output label. FolderSettingsDraft copies
 * a folder's overrides into editable fields, keeps chosen formats in the order picked, refuses to
 * save when conversion is on with no format, and builds the record to store. The Preset, Formats
 * and Folder aliases are optional types registered as metatypes so they can be data columns. Here
 * the WatchedFolder constructor takes id, path, recursive and enabled flags, then the quality,
 * preset, auto-convert, formats and output overrides, then the total and processed counters.
 */
#include "features/watcher/screens/FolderSettingsDraft.hpp"
#include "features/watcher/screens/WatchFolderTexts.hpp"

#include <QTest>

using namespace app;

namespace {

using Preset = std::optional<CompressionPreset>;
using Formats = std::optional<QStringList>;
using Folder = std::optional<QString>;

// A stored folder that overrides everything, with counters of a running scan.
WatchedFolder everythingOverridden() {
    // Recursive but switched off, with quality 55, the max preset, conversion on to avif then png,
    // its own output folder, and 3 of 10 files processed.
    return WatchedFolder(QStringLiteral("id-1"), QStringLiteral("/home/me/Shots"), true, false, 55,
                         CompressionPreset::max, true, QStringList{QStringLiteral("avif"), QStringLiteral("png")},
                         QStringLiteral("/data/out"), 10, 3);
}

// No overrides and not recursive. The enabled flag and counters are parameters so the progress
// rows can vary them.
WatchedFolder plain(bool enabled = true, int total = 0, int processed = 0) {
    return WatchedFolder(QStringLiteral("id-2"), QStringLiteral("/home/me/Inbox"), false, enabled, std::nullopt,
                         std::nullopt, std::nullopt, std::nullopt, std::nullopt, total, processed);
}

}  // namespace

// QTest::addColumn needs these optional types to be known metatypes; the declarations sit outside
// the anonymous namespace, at global scope.
Q_DECLARE_METATYPE(Preset)
Q_DECLARE_METATYPE(Formats)
Q_DECLARE_METATYPE(Folder)

class WatchFolderTextsTest : public QObject {
    Q_OBJECT

private slots:
    // Only the preset shows in the summary. A folder that overrides only its formats or only its
    // output still reads "Using Global Settings".
    void onlyThePresetOverrideIsTold_data() {
        QTest::addColumn<Preset>("preset");
        QTest::addColumn<Formats>("formats");
        QTest::addColumn<Folder>("output");
        QTest::addColumn<QString>("summary");
        QTest::newRow("nothing overridden") << Preset{} << Formats{} << Folder{} << "Using Global Settings";
        QTest::newRow("web") << Preset(CompressionPreset::web) << Formats{} << Folder{} << "Override: Web Optimized";
        QTest::newRow("balanced") << Preset(CompressionPreset::balanced) << Formats{} << Folder{}
                                  << "Override: Balanced";
        QTest::newRow("max") << Preset(CompressionPreset::max) << Formats{} << Folder{}
                             << "Override: Maximum Compression";
        QTest::newRow("only the output folder") << Preset{} << Formats{} << Folder(QStringLiteral("/out"))
                                                << "Using Global Settings";
        QTest::newRow("only the formats") << Preset{} << Formats(QStringList{QStringLiteral("webp")}) << Folder{}
                                          << "Using Global Settings";
    }
    void onlyThePresetOverrideIsTold() {
        QFETCH(Preset, preset);
        QFETCH(Formats, formats);
        QFETCH(Folder, output);
        QFETCH(QString, summary);
        // Auto-convert is set to true exactly when formats are given, so the formats row describes
        // a real conversion override, yet the summary still stays global.
        const WatchedFolder folder(QStringLiteral("id"), QStringLiteral("/p"), false, true, std::nullopt, preset,
                                   formats.has_value() ? std::optional<bool>(true) : std::nullopt, formats, output);
        QCOMPARE(WatchFolderTexts::overrideSummary(folder), summary);
    }

    // Progress shows only for an enabled folder with a nonzero total. The text is processed/total
    // even when hidden. Permille is processed*1000/total capped at 1000: 3 of 10 gives 300, 5 of 2
    // gives 1000 rather than 2500, and a total of 0 gives 0.
    void progressShowsForEnabledFoldersWithCountedFiles_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("processed");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("permille");
        QTest::newRow("running") << true << 10 << 3 << true << "3/10" << 300;
        QTest::newRow("nothing counted yet") << true << 0 << 0 << false << "0/0" << 0;
        QTest::newRow("disabled mid-run") << false << 10 << 3 << false << "3/10" << 300;
        QTest::newRow("done") << true << 4 << 4 << true << "4/4" << 1000;
        // A live event counted before the scan set its total: the bar stays full.
        QTest::newRow("processed ahead of total") << true << 2 << 5 << true << "5/2" << 1000;
    }
    void progressShowsForEnabledFoldersWithCountedFiles() {
        QFETCH(bool, enabled);
        QFETCH(int, total);
        QFETCH(int, processed);
        QFETCH(bool, shown);
        QFETCH(QString, text);
        QFETCH(int, permille);
        const WatchedFolder folder = plain(enabled, total, processed);
        QCOMPARE(WatchFolderTexts::showsProgress(folder), shown);
        QCOMPARE(WatchFolderTexts::progressText(folder), text);
        QCOMPARE(WatchFolderTexts::progressPermille(folder), permille);
    }

    // An absent output override reads as the global output folder; a set path is shown unchanged.
    void outputDestinationText() {
        QCOMPARE(WatchFolderTexts::outputDestinationText(std::nullopt), QStringLiteral("Use Global Output Folder"));
        QCOMPARE(WatchFolderTexts::outputDestinationText(QStringLiteral("/data/out")), QStringLiteral("/data/out"));
    }

    // The draft turns optional fields into plain ones where it can: an absent auto-convert becomes
    // false and absent formats become an empty list. The preset and output stay optional.
    void draftStartsFromTheFolder() {
        const FolderSettingsDraft full(everythingOverridden());
        QCOMPARE(full.presetOverride, Preset(CompressionPreset::max));
        QVERIFY(full.autoConvertOverride);
        QCOMPARE(full.targetFormatsOverride, (QStringList{QStringLiteral("avif"), QStringLiteral("png")}));
        QCOMPARE(full.outputDirectoryOverride, Folder(QStringLiteral("/data/out")));

        const FolderSettingsDraft none(plain());
        QCOMPARE(none.presetOverride, Preset{});
        QVERIFY(!none.autoConvertOverride);
        QVERIFY(none.targetFormatsOverride.isEmpty());
        QCOMPARE(none.outputDirectoryOverride, Folder{});
    }

    // Switching a format on appends it once, and switching it off removes it. Re-adding png puts
    // it after webp, so the list follows pick order, not a fixed order.
    void formatsKeepTheOrderTheyWereChosenIn() {
        FolderSettingsDraft draft(plain());
        draft.toggleFormat(QStringLiteral("png"), true);
        draft.toggleFormat(QStringLiteral("webp"), true);
        draft.toggleFormat(QStringLiteral("png"), true);  // already chosen: no second entry
        draft.toggleFormat(QStringLiteral("avif"), false);  // not chosen: nothing to remove
        QCOMPARE(draft.targetFormatsOverride, (QStringList{QStringLiteral("png"), QStringLiteral("webp")}));
        draft.toggleFormat(QStringLiteral("png"), false);
        draft.toggleFormat(QStringLiteral("png"), true);
        QCOMPARE(draft.targetFormatsOverride, (QStringList{QStringLiteral("webp"), QStringLiteral("png")}));
        QVERIFY(draft.isSelected(QStringLiteral("png")));
        QVERIFY(!draft.isSelected(QStringLiteral("avif")));
    }

    // Saving is refused only when conversion is on with no format. Formats kept while conversion
    // is off do not block saving. saveHint is present exactly when saving is refused.
    void conversionWithoutAFormatCannotBeSaved_data() {
        QTest::addColumn<bool>("convert");
        QTest::addColumn<QStringList>("formats");
        QTest::addColumn<bool>("canSave");
        QTest::newRow("conversion off, no format") << false << QStringList{} << true;
        QTest::newRow("conversion off, formats kept") << false << QStringList{QStringLiteral("webp")} << true;
        QTest::newRow("conversion on, a format") << true << QStringList{QStringLiteral("webp")} << true;
        QTest::newRow("conversion on, no format") << true << QStringList{} << false;
    }
    void conversionWithoutAFormatCannotBeSaved() {
        QFETCH(bool, convert);
        QFETCH(QStringList, formats);
        QFETCH(bool, canSave);
        FolderSettingsDraft draft(plain());
        draft.autoConvertOverride = convert;
        draft.targetFormatsOverride = formats;
        QCOMPARE(draft.canSave(), canSave);
        QCOMPARE(draft.saveHint().has_value(), !canSave);
    }

    // copyWith cannot clear a field: a save must build a new record.
    void savingNoneClearsEachOverrideAndKeepsTheRest() {
        // Every override is cleared in the draft. Auto-convert comes back stored as false rather
        // than absent, while the id, path, flags, quality and counters carry over from the
        // original.
        const WatchedFolder original = everythingOverridden();
        FolderSettingsDraft draft(original);
        draft.presetOverride = std::nullopt;
        draft.autoConvertOverride = false;
        draft.targetFormatsOverride.clear();
        draft.outputDirectoryOverride = std::nullopt;

        const WatchedFolder saved = draft.saved();
        QCOMPARE(saved.presetOverride(), Preset{});
        QCOMPARE(saved.autoConvertOverride(), std::optional<bool>(false));
        QCOMPARE(saved.targetFormatsOverride(), Formats{});
        QCOMPARE(saved.outputDirectoryOverride(), Folder{});
        QCOMPARE(saved.id(), original.id());
        QCOMPARE(saved.path(), original.path());
        QCOMPARE(saved.isRecursive(), original.isRecursive());
        QCOMPARE(saved.isEnabled(), original.isEnabled());
        QCOMPARE(saved.qualityOverride(), original.qualityOverride());
        QCOMPARE(saved.totalFiles(), original.totalFiles());
        QCOMPARE(saved.processedFiles(), original.processedFiles());
        // The exact text pins the key order, shows cleared overrides written as null, and shows
        // that the file counters are not part of the stored JSON.
        QCOMPARE(QString::fromStdString(saved.toJson().dump()),
                 QStringLiteral(R"({"id":"id-1","path":"/home/me/Shots","isRecursive":true,"isEnabled":false,)"
                                R"("qualityOverride":55,"presetOverride":null,"autoConvertOverride":false,)"
                                R"("targetFormatsOverride":null,"outputDirectoryOverride":null})"));
    }

    // Formats toggled on come back in pick order (jpeg, webp), and each set value reaches the
    // saved record.
    void savingSetsTheWorkingValues() {
        FolderSettingsDraft draft(plain());
        draft.presetOverride = CompressionPreset::web;
        draft.autoConvertOverride = true;
        draft.toggleFormat(QStringLiteral("jpeg"), true);
        draft.toggleFormat(QStringLiteral("webp"), true);
        draft.outputDirectoryOverride = QStringLiteral("/data/web");
        const WatchedFolder saved = draft.saved();
        QCOMPARE(saved.presetOverride(), Preset(CompressionPreset::web));
        QCOMPARE(saved.autoConvertOverride(), std::optional<bool>(true));
        QCOMPARE(saved.targetFormatsOverride(), Formats(QStringList{QStringLiteral("jpeg"), QStringLiteral("webp")}));
        QCOMPARE(saved.outputDirectoryOverride(), Folder(QStringLiteral("/data/web")));
    }
};

// QTEST_GUILESS_MAIN runs these tests under a QCoreApplication, which is enough because no widget
// is created.
QTEST_GUILESS_MAIN(WatchFolderTextsTest)
#include "WatchFolderTextsTest.moc"
