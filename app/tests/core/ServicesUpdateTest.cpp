/*
 * Checks the update check against appcast feeds served by a local HTTP server. It covers which
 * item counts as newest, how that item compares with the running version 1.4.0, and which feeds,
 * answers and connection failures make the check fail. appcast builds the feeds, and feedAt turns
 * a server URL into settings whose update feed points there. Each test creates its
 * ServiceTestScope with those settings before calling UpdateService, then reads the result and the
 * server's recorded requests. The last test covers parseAppVersion on its own.
 */
#include "core/services/Appcast.hpp"
#include "core/services/UpdateService.hpp"
#include "features/feedback/services/SupabaseService.hpp"
#include "support/HttpTestServer.hpp"
#include "support/ServiceTestScope.hpp"
#include "support/TemporaryPreferenceStore.hpp"

#include <QSignalSpy>
#include <QTest>

using namespace app;
using app::testing::await;

namespace {

/// An appcast with one item per (short version, version) pair; an empty text leaves the
/// attribute out.
QByteArray appcast(const QList<std::pair<QString, QString>>& versions) {
    QByteArray items;
    for (const auto& [shortVersion, version] : versions) {
        QByteArray attributes;
        if (!shortVersion.isEmpty()) {
            attributes += " sparkle:shortVersionString=\"" + shortVersion.toUtf8() + "\"";
        }
        if (!version.isEmpty()) {
            attributes += " sparkle:version=\"" + version.toUtf8() + "\"";
        }
        // The item's name, used in the title, notes, link and download file, is the short version
        // when present and the version otherwise. With both empty the name is empty too, which the
        // item-without-a-version row uses.
        const QByteArray name = (shortVersion.isEmpty() ? version : shortVersion).toUtf8();
        items += "<item><title>Version " + name + "</title>"
                 "<description><![CDATA[<p>Notes for " + name + "</p>]]></description>"
                 "<link>https://sablefin.example/releases/" + name + "</link>"
                 "<enclosure url=\"https://sablefin.example/download/Sablefin-" + name + ".zip\"" + attributes +
                 " length=\"100\" type=\"application/octet-stream\"/></item>";
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
           "<channel><title>Sablefin</title>" + items + "</channel></rss>";
}

// Only the feed URL is changed from the services-off settings, so no other service gets an
// address.
ServiceSettings feedAt(const QUrl& url) {
    ServiceSettings settings = testing::servicesOff();  // running version 1.4.0
    settings.updateFeedUrl = url.toString();
    return settings;
}

}  // namespace

// Registers the status enum so it can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(app::UpdateCheckStatus)

class ServicesUpdateTest : public QObject {
    Q_OBJECT

private slots:
    // The rows show that the newest item is chosen by comparing dotted parts as numbers (1.10.0
    // beats 1.9.0, which a text comparison would not). They also show that the short version
    // outranks the build number (1.3.0 with build 9999 stays older), that 1.4 equals 1.4.0, and
    // that a version given as an item element is read too.
    void newestItemIsComparedWithTheRunningVersion_data() {
        using Items = QList<std::pair<QString, QString>>;
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<UpdateCheckStatus>("status");
        QTest::addColumn<QString>("latest");
        QTest::newRow("newer") << appcast(Items{{"1.5.0", "150"}}) << UpdateCheckStatus::updateAvailable << "1.5.0";
        QTest::newRow("same") << appcast(Items{{"1.4.0", "140"}}) << UpdateCheckStatus::upToDate << "1.4.0";
        QTest::newRow("same, written shorter") << appcast(Items{{"1.4", ""}}) << UpdateCheckStatus::upToDate << "1.4";
        QTest::newRow("older") << appcast(Items{{"1.3.9", "139"}}) << UpdateCheckStatus::upToDate << "1.3.9";
        QTest::newRow("newest is not the first item, compared by number")
            << appcast(Items{{"1.3.0", ""}, {"1.10.0", ""}, {"1.9.0", ""}}) << UpdateCheckStatus::updateAvailable
            << "1.10.0";
        QTest::newRow("version alone") << appcast(Items{{"", "2.0"}}) << UpdateCheckStatus::updateAvailable << "2.0";
        QTest::newRow("build number does not outrank the short version")
            << appcast(Items{{"1.3.0", "9999"}}) << UpdateCheckStatus::upToDate << "1.3.0";
        // An empty feed counts as up to date with no latest version, not as a failure.
        QTest::newRow("no items") << appcast(Items{}) << UpdateCheckStatus::upToDate << "";
        QTest::newRow("version as an item element")
            << QByteArray("<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>"
                          "<item><title>T</title><sparkle:version>1.6</sparkle:version>"
                          "<enclosure url=\"https://sablefin.example/d.zip\"/></item></channel></rss>")
            << UpdateCheckStatus::updateAvailable << "1.6";
    }
    void newestItemIsComparedWithTheRunningVersion() {
        QFETCH(QByteArray, feed);
        QFETCH(UpdateCheckStatus, status);
        QFETCH(QString, latest);
        testing::HttpTestServer server;
        server.respondWith(200, feed, "application/rss+xml");
        testing::ServiceTestScope scope(feedAt(server.url(QStringLiteral("/appcast.xml"))));

        const UpdateCheckResult result = await(UpdateService::checkForUpdates());

        QCOMPARE(result.status, status);
        QCOMPARE(result.latestVersion, latest);
        QCOMPARE(result.currentVersion, QStringLiteral("1.4.0"));
        QCOMPARE(int(result.mode), int(UpdateCheckMode::foreground));
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        // Release details are checked only for the 1.10.0 row, where the newest item is in the
        // middle, to show they come from the chosen item and not from the first one.
        if (status == UpdateCheckStatus::updateAvailable && latest.startsWith(QLatin1String("1.10"))) {
            QCOMPARE(result.title, QStringLiteral("Version 1.10.0"));
            QCOMPARE(result.releaseNotes, QStringLiteral("<p>Notes for 1.10.0</p>"));
            QCOMPARE(result.downloadUrl, QUrl(QStringLiteral("https://sablefin.example/download/Sablefin-1.10.0.zip")));
            QCOMPARE(result.infoUrl, QUrl(QStringLiteral("https://sablefin.example/releases/1.10.0")));
        }
        // Each check is expected to make exactly one GET request to the feed path.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().method, QByteArray("GET"));
        QCOMPARE(server.requests().first().target, QByteArray("/appcast.xml"));
    }

    void unreadableFeedFailsTheCheck_data() {
        // Status carries two special values: -1 points the feed at a closed port so the connection
        // is refused, and 0 makes the server never answer.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not found") << 404 << QByteArray("<html>gone</html>");
        QTest::newRow("server error") << 500 << QByteArray();
        // The first 200 bytes end well before the closing tags, so the document is not
        // well-formed.
        QTest::newRow("cut-off XML") << 200 << appcast({{"2.0.0", ""}}).left(200);
        QTest::newRow("not XML") << 200 << QByteArray("{\"version\": \"2.0\"}");
        QTest::newRow("not RSS") << 200 << QByteArray("<html><body>2.0</body></html>");
        QTest::newRow("item without a version") << 200 << appcast({{"", ""}});
        QTest::newRow("item with a word for a version") << 200 << appcast({{"latest", ""}});
        // A comment of 5 × 1024 × 1024 bytes makes the body large enough that the error text is
        // expected to mention larger than.
        QTest::newRow("answer too large")
            << 200 << appcast({{"2.0.0", ""}}).replace("</channel>", "<!--" + QByteArray(5 * 1024 * 1024, 'x') + "--></channel>");
        QTest::newRow("refused connection") << -1 << QByteArray();
        QTest::newRow("server never answers") << 0 << QByteArray();
    }
    void unreadableFeedFailsTheCheck() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        testing::HttpTestServer server;
        server.respondWith(status, body, "application/xml");
        if (status == 0) {
            server.neverAnswer();
        }
        QUrl feed = server.url(QStringLiteral("/appcast.xml"));
        if (status == -1) {
            feed.setPort(testing::HttpTestServer::closedPort());
        }
        testing::ServiceTestScope scope(feedAt(feed));

        const UpdateCheckResult result = await(UpdateService::checkForUpdates());
        QCOMPARE(result.status, UpdateCheckStatus::failed);
        QVERIFY(!result.error.isEmpty());
        QVERIFY(result.latestVersion.isEmpty());
        // Only the oversized row checks the error wording; every other row only requires a
        // non-empty error.
        if (QByteArray(QTest::currentDataTag()) == "answer too large") {
            QVERIFY2(result.error.contains(QLatin1String("larger than")), qPrintable(result.error));
        }
    }

    void noFeedInThisBuildAsksNobody() {
        // With the scope's default settings the check is expected to fail without making any
        // request.
        testing::ServiceTestScope scope;
        await(UpdateService::initialize());
        const UpdateCheckResult result = await(UpdateService::checkForUpdates());
        QCOMPARE(result.status, UpdateCheckStatus::failed);
        QCOMPARE(scope.network().count(), 0);
    }

    void initializeSetsTheFeedAndChecksInTheBackground() {
        testing::HttpTestServer server;
        server.respondWith(200, appcast({{"1.5.0", ""}}));
        testing::ServiceTestScope scope(feedAt(server.url(QStringLiteral("/appcast.xml"))));
        // The feed URL is cleared first, so the later comparison proves that initialize set it
        // from the settings.
        UpdateService::updater().setFeedUrl(QUrl());
        QSignalSpy finished(&UpdateService::updater(), &Updater::checkFinished);

        // initialize is expected to have run one background check by the time it returns: one
        // request, and one checkFinished signal whose result has mode background.
        await(UpdateService::initialize());

        QCOMPARE(UpdateService::updater().feedUrl(), server.url(QStringLiteral("/appcast.xml")));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(finished.size(), 1);
        const auto result = finished.first().first().value<UpdateCheckResult>();
        QCOMPARE(int(result.mode), int(UpdateCheckMode::background));
        QCOMPARE(result.status, UpdateCheckStatus::updateAvailable);
    }

    void updaterDoesNotDependOnTheBackend() {
        testing::HttpTestServer server;
        server.respondWith(200, appcast({{"1.4.0", ""}}));
        ServiceSettings settings = feedAt(server.url(QStringLiteral("/appcast.xml")));
        // An unusable backend address makes backend initialization throw, yet the update service
        // must still initialize and check, with each step making its own request.
        settings.supabaseUrl = QStringLiteral("not an address");
        settings.supabaseAnonKey = QStringLiteral("key");
        testing::ServiceTestScope scope(settings);

        QVERIFY_THROWS_EXCEPTION(SupabaseError, await(SupabaseService::initialize()));
        await(UpdateService::initialize());
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(await(UpdateService::checkForUpdates()).status, UpdateCheckStatus::upToDate);
        QCOMPARE(server.requests().size(), 2);
    }

    void checkForUpdatesAsksTheFeedWithoutInitialize() {
        testing::HttpTestServer server;
        server.respondWith(200, appcast({{"1.4.1", ""}}));
        testing::ServiceTestScope scope(feedAt(server.url(QStringLiteral("/appcast.xml"))));

        // The check reads the feed from the settings without initialize having set it first.
        const UpdateCheckResult result = await(UpdateService::checkForUpdates());
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(result.status, UpdateCheckStatus::updateAvailable);
        QCOMPARE(result.latestVersion, QStringLiteral("1.4.1"));
    }

    // Only plain dotted numbers parse, and trailing zero parts are dropped when printed, so 1.4.0
    // gives 1.4. A suffix, a leading letter, empty text or empty parts give no value.
    void versionsAreDottedNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("three parts") << "1.4.0" << "1.4";
        QTest::newRow("one part") << "2" << "2";
        QTest::newRow("large parts") << "10.20.300" << "10.20.300";
        QTest::newRow("suffix") << "1.4.0-beta" << "";
        QTest::newRow("leading v") << "v1.4" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("dots only") << ".." << "";
    }
    void versionsAreDottedNumbers() {
        QFETCH(QString, text);
        QFETCH(QString, normalised);
        const auto version = parseAppVersion(text);
        QCOMPARE(version.has_value(), !normalised.isEmpty());
        if (version) {
            QCOMPARE(version->toString(), normalised);
        }
    }
};

QTEST_GUILESS_MAIN(ServicesUpdateTest)
#include "ServicesUpdateTest.moc"
