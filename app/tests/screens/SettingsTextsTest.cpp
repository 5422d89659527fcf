/*
 * Checks the pure text and number mapping behind the settings screen, with no widgets involved.
 * Positions 0 to 5 map to qualities 30 to 80 in steps of 10. A stored quality maps back to the
 * nearest position, clamped at both ends, and the tests also cover the preset card order and the
 * output folder row's text and reset button.
 */
#include "features/settings/screens/SettingsTexts.hpp"

#include <QTest>

using namespace app;

class SettingsTextsTest : public QObject {
    Q_OBJECT

private slots:
    void storedQualityShowsAtTheNearestSliderPosition_data() {
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("shownAs");
        QTest::newRow("30 is the left end") << 30 << 0 << 30;
        QTest::newRow("70, the default") << 70 << 4 << 70;
        QTest::newRow("80 is the right end") << 80 << 5 << 80;
        // Above 80 clamps to position 5, which reads back as 80 even though the record holds 85.
        QTest::newRow("an older record's 85 sits at the right end") << 85 << 5 << 80;
        QTest::newRow("100") << 100 << 5 << 80;
        QTest::newRow("20 sits at the left end") << 20 << 0 << 30;
        // Below 30, including negative values, clamps to position 0.
        QTest::newRow("negative") << -5 << 0 << 30;
        // 64 is 3.4 steps above 30, so it rounds down to position 3, which reads back as 60.
        QTest::newRow("between steps, nearer below") << 64 << 3 << 60;
        // 75 is exactly 4.5 steps above 30, so the tie rounds up to position 5, which reads back
        // as 80.
        QTest::newRow("half way goes up") << 75 << 5 << 80;
    }
    void storedQualityShowsAtTheNearestSliderPosition() {
        QFETCH(int, quality);
        QFETCH(int, position);
        QFETCH(int, shownAs);
        QCOMPARE(settingstexts::sliderPositionForQuality(quality), position);
        // The second compare reads back each expected position, so both directions of the mapping
        // are checked in every row.
        QCOMPARE(settingstexts::qualityForSliderPosition(position), shownAs);
    }

    // Any position the slider can take, from 0 to one below kSliderPositions, must map to one of
    // the listed qualities.
    void everySliderPositionIsAQualityTheSliderOffers() {
        QList<int> qualities;
        for (int position = 0; position < settingstexts::kSliderPositions; ++position) {
            qualities << settingstexts::qualityForSliderPosition(position);
        }
        QCOMPARE(qualities, (QList<int>{30, 40, 50, 60, 70, 80}));
    }

    void presetCardsFollowThePresetOrder() {
        const auto& cards = settingstexts::presetCards();
        QCOMPARE(cards.size(), 3);
        QCOMPARE(cards[0].preset, CompressionPreset::web);
        QCOMPARE(cards[1].preset, CompressionPreset::balanced);
        QCOMPARE(cards[2].preset, CompressionPreset::max);
        QCOMPARE(cards[2].title, QStringLiteral("Maximum"));
    }

    void outputFolderRowShowsTheDefaultOnlyForTheEmptyText_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reset");
        QTest::newRow("default") << "" << "Default (Pictures/Sablefin/Output)" << false;
        QTest::newRow("own folder") << "/home/ann/Out" << "/home/ann/Out" << true;
        // Only the empty string stands for the default. A single space is kept as a folder name
        // and shows the reset button.
        QTest::newRow("a blank is a folder name") << " " << " " << true;
    }
    void outputFolderRowShowsTheDefaultOnlyForTheEmptyText() {
        QFETCH(QString, folder);
        QFETCH(QString, text);
        QFETCH(bool, reset);
        QCOMPARE(settingstexts::outputFolderText(folder), text);
        QCOMPARE(settingstexts::showsResetButton(folder), reset);
    }
};

QTEST_GUILESS_MAIN(SettingsTextsTest)
#include "SettingsTextsTest.moc"
