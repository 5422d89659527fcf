/*
 * Checks the about and privacy texts built from build information: the version chip, the feature
 * tile width, the maker links, and the privacy policy that privacytexts::policy assembles from
 * DataSharing::fromSettings. Helpers at the top supply a fixed maker and a fully configured
 * ServiceSettings. They also flatten the policy blocks into one title string and one searchable
 * text. Each data row can then state the exact section list, plus phrases that must and must not
 * appear.
 */
#include "features/settings/screens/AboutTexts.hpp"
#include "features/settings/screens/PrivacyPolicyTexts.hpp"

#include <QTest>

using namespace app;

namespace {

// Fixed website and support mail, so the contact lines and the host derived from the website can
// be compared as exact strings.
AboutInfo maker() {
    AboutInfo info;
    info.websiteUrl = QUrl(QStringLiteral("https://sablefin.example/home"));
    info.supportEmail = QStringLiteral("help@sablefin.example");
    return info;
}

// Fills every service field, including all three analytics values and both halves of the feedback
// backend, so each optional policy section is expected; rows copy it and change one setting.
ServiceSettings everyServiceOn() {
    ServiceSettings settings;
    settings.analyticsCollectUrl = QStringLiteral("https://collect.example/mp/collect");
    settings.analyticsMeasurementId = QStringLiteral("G-1");
    settings.analyticsApiSecret = QStringLiteral("secret");
    settings.crashlyticsDsn = QStringLiteral("https://k@crash.example/1");
    settings.sentryDsn = QStringLiteral("https://k@crash.example/2");
    settings.updateFeedUrl = QStringLiteral("https://sablefin.example/appcast.xml");
    settings.supabaseUrl = QStringLiteral("https://db.example");
    settings.supabaseAnonKey = QStringLiteral("anon");
    return settings;
}

// Turns the blocks into one comparable line: bullet blocks get a "* " prefix and all titles are
// joined with '|', so a missing, extra or reordered section changes the string.
QString titles(const QList<PrivacyBlock>& blocks) {
    QStringList list;
    for (const PrivacyBlock& block : blocks) {
        list << (block.kind == PrivacyBlock::Kind::bullet ? QStringLiteral("* ") : QString()) + block.title;
    }
    return list.join(QLatin1Char('|'));
}

// Title and body of every block, each followed by a newline, so phrase checks see the whole policy
// whichever block holds the words.
QString allText(const QList<PrivacyBlock>& blocks) {
    QString text;
    for (const PrivacyBlock& block : blocks) {
        text += block.title + QLatin1Char('\n') + block.body + QLatin1Char('\n');
    }
    return text;
}

}  // namespace

// Needed so ServiceSettings can be a column of a data table and be read back with QFETCH.
Q_DECLARE_METATYPE(app::ServiceSettings)

class AboutTextsTest : public QObject {
    Q_OBJECT

private slots:
    void versionChipRunsVAndTheTextTogether() {
        // Both the loading placeholder and a built version get a bare "v" in front, with no space.
        QCOMPARE(abouttexts::versionChipText(QString::fromLatin1(abouttexts::kLoadingVersion)),
                 QStringLiteral("vLoading..."));
        QCOMPARE(abouttexts::versionChipText(abouttexts::versionText(QStringLiteral("1.2"), QStringLiteral("34"))),
                 QStringLiteral("v1.2 (34)"));
    }

    void featureTilesGoTwoARowAboveFiveHundred_data() {
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("tileWidth");
        // The two wide rows match (available − 16) / 2 rounded down: 668 gives 326, and 501 gives
        // 485 / 2, which is 242; at 500 and below the tile takes the full width.
        QTest::newRow("wide") << 668 << 326;
        QTest::newRow("just above") << 501 << 242;
        QTest::newRow("exactly 500 is one a row") << 500 << 500;
        QTest::newRow("narrow") << 320 << 320;
    }
    void featureTilesGoTwoARowAboveFiveHundred() {
        QFETCH(int, available);
        QFETCH(int, tileWidth);
        QCOMPARE(abouttexts::featureTileWidth(available), tileWidth);
    }

    void makerLinksComeFromTheAddresses() {
        const AboutInfo info = maker();
        // The host is read from the website URL, and the mail link is the support address under
        // the mailto scheme.
        QCOMPARE(info.websiteHost(), QStringLiteral("sablefin.example"));
        QCOMPARE(info.supportMailUrl(), QUrl(QStringLiteral("mailto:help@sablefin.example")));
        // The real build values are checked only for an https website, not for exact addresses.
        QVERIFY(AboutInfo::fromBuild().websiteUrl.scheme() == QStringLiteral("https"));
    }

    // The policy must not claim what the build does not do, nor deny what it does.
    void policyNamesExactlyTheServicesTheBuildTalksTo_data() {
        QTest::addColumn<ServiceSettings>("settings");
        QTest::addColumn<QString>("titles");
        QTest::addColumn<QStringList>("mustSay");
        QTest::addColumn<QStringList>("mustNotSay");

        // Sections every policy has, in this order; only section 3 and the bullets under section 5
        // vary between rows.
        const QString common = QStringLiteral("Our Commitment to Privacy|1. Local Processing|2. Data Collection|"
                                              "* Compression History|* Feedback Submissions|");
        const QString tail = QStringLiteral("6. Your Rights|7. Children's Privacy|8. Changes to This Policy|9. Contact Us");

        QTest::newRow("default build sends nothing")
            << ServiceSettings{}
            << common + "3. No Analytics or Tracking|4. Data Storage and Security|5. Third-Party Services|" + tail
            << QStringList{"no outside service", "feedback cannot be sent", "Nothing is stored on outside servers"}
            << QStringList{"Supabase", "usage events", "crash"};

        // Only the feedback backend is set, so exactly one bullet appears under third-party
        // services.
        ServiceSettings feedbackOnly;
        feedbackOnly.supabaseUrl = QStringLiteral("https://db.example");
        feedbackOnly.supabaseAnonKey = QStringLiteral("anon");
        QTest::newRow("feedback backend only")
            << feedbackOnly
            << common + "3. No Analytics or Tracking|4. Data Storage and Security|5. Third-Party Services|"
                   "* Supabase|" + tail
            << QStringList{"one outside service", "stored in our Supabase database", "standard encryption"}
            << QStringList{"usage events", "crash", "cannot be sent"};

        // An analytics address with no measurement id or secret counts as no analytics, giving the
        // same titles and wording as the default build.
        ServiceSettings analyticsAddressOnly;
        analyticsAddressOnly.analyticsCollectUrl = QStringLiteral("https://collect.example/mp/collect");
        QTest::newRow("analytics without its key sends nothing")
            << analyticsAddressOnly
            << common + "3. No Analytics or Tracking|4. Data Storage and Security|5. Third-Party Services|" + tail
            << QStringList{"no outside service"} << QStringList{"usage events"};

        QTest::newRow("every service on")
            << everyServiceOn()
            << common + "3. Analytics and Crash Reports|4. Data Storage and Security|5. Third-Party Services|"
                   "* Supabase|* Usage analytics|* Crash reporting|* Update check|" + tail
            << QStringList{"these outside services", "anonymous usage events", "shortened to file names",
                           "next start", "reads the list of releases"}
            << QStringList{"no analytics tools", "includes your user name", "cannot be sent"};

        // Same services as the previous row with sendDefaultPii on: the titles stay equal and only
        // the crash wording changes.
        ServiceSettings identifying = everyServiceOn();
        identifying.sendDefaultPii = true;
        QTest::newRow("crash reports with the user name say so")
            << identifying
            << common + "3. Analytics and Crash Reports|4. Data Storage and Security|5. Third-Party Services|"
                   "* Supabase|* Usage analytics|* Crash reporting|* Update check|" + tail
            << QStringList{"include your user name"} << QStringList{"shortened to file names"};
    }
    void policyNamesExactlyTheServicesTheBuildTalksTo() {
        QFETCH(ServiceSettings, settings);
        QFETCH(QString, titles);
        QFETCH(QStringList, mustSay);
        QFETCH(QStringList, mustNotSay);
        const QList<PrivacyBlock> blocks = privacytexts::policy(DataSharing::fromSettings(settings), maker());
        // The scope qualifier is needed because the fetched local QString named titles hides the
        // helper function.
        QCOMPARE(::titles(blocks), titles);
        const QString text = allText(blocks);
        // Matching ignores case, and the failing phrase is printed as the message.
        for (const QString& phrase : mustSay) {
            QVERIFY2(text.contains(phrase, Qt::CaseInsensitive), qPrintable(phrase));
        }
        for (const QString& phrase : mustNotSay) {
            QVERIFY2(!text.contains(phrase, Qt::CaseInsensitive), qPrintable(phrase));
        }
    }

    void contactSectionPutsMailAndHostOnLinesOfTheirOwn() {
        const QList<PrivacyBlock> blocks = privacytexts::policy(DataSharing{}, maker());
        // The contact block ends with a blank line, then the mail and the host each on a line of
        // its own.
        QVERIFY(blocks.last().body.endsWith(QStringLiteral("\n\nhelp@sablefin.example\nsablefin.example")));
        // Counting four back from the end lands on "6. Your Rights", since the tail holds four
        // sections; its body must be exactly three bullet lines.
        const QString rights = blocks[blocks.size() - 4].body;
        QCOMPARE(rights.split(QLatin1Char('\n')).size(), 3);
        for (const QString& line : rights.split(QLatin1Char('\n'))) {
            QVERIFY(line.startsWith(QStringLiteral("• ")));
        }
    }

    void analyticsCardDeniesPersonalDataOnlyWhenNoneIsSent() {
        // With nothing shared the card may promise that no personal data is collected; once crash
        // reports carry the user name, the phrase must not appear at all.
        QVERIFY(privacytexts::analyticsCardText(DataSharing{}).contains(QStringLiteral("never collect personal data")));
        ServiceSettings identifying = everyServiceOn();
        identifying.sendDefaultPii = true;
        QVERIFY(!privacytexts::analyticsCardText(DataSharing::fromSettings(identifying)).contains(QStringLiteral("personal data")));
        // The build setting alone, with no crash service, identifies nobody.
        ServiceSettings piiWithoutService;
        piiWithoutService.sendDefaultPii = true;
        QVERIFY(!DataSharing::fromSettings(piiWithoutService).crashReportsIdentifyUser);
    }
};

// Runs the slots with only a core application, since no widgets are created.
QTEST_GUILESS_MAIN(AboutTextsTest)
#include "AboutTextsTest.moc"
