/*
 * Checks what the crash-report and crash-record services send to a local HTTP server that records
 * each request. A captured message or exception should arrive as one three-line envelope, POSTed
 * to an endpoint built from the project address. Each test creates a ServiceTestScope before
 * starting a service. The tests that count network requests expect zero when a service is off,
 * never started, or replaced by a RecordingCrashReporter. parseEnvelope splits each body, and the
 * event JSON is compared as dumped text, so key order in tags and contexts matters. USER is pinned
 * for the whole run so the personal-information cases can look for a known name.
 */
#include "core/services/CrashReportService.hpp"
#include "core/services/CrashlyticsService.hpp"
#include "core/services/EnvelopeCrashReporter.hpp"
#include "support/HttpTestServer.hpp"
#include "support/RecordingCrashReporter.hpp"
#include "support/ServiceTestScope.hpp"
#include "support/TemporaryPreferenceStore.hpp"
#include "support/TestScopes.hpp"

#include <optional>

#include <QDir>
#include <QHostInfo>
#include <QTest>

#include <stdexcept>
#include <thread>

using namespace app;
using app::testing::await;
using Json = nlohmann::ordered_json;

namespace {

// Value given to USER for the whole run. With personal information on it must appear as the
// username; with it off it must not appear anywhere in the body.
constexpr const char* kTestUser = "sablefin-test-user";

/// The three lines of one envelope, parsed.
struct Envelope {
    Json header;
    Json itemHeader;
    Json event;
    // The raw third line is kept so its byte count can be compared with the item header's length
    // field.
    QByteArray payload;
};

// Splits on newlines and drops one empty last piece, so a body ending in a newline still counts as
// three lines. For example, "h\ni\ne\n" gives four pieces, and removing the empty fourth leaves
// three. Any other count stops the whole test run through qFatal, not just the current check.
Envelope parseEnvelope(const QByteArray& body) {
    QList<QByteArray> lines = body.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    if (lines.size() != 3) {
        qFatal("an envelope has three lines, this one %d", int(lines.size()));
    }
    return Envelope{Json::parse(lines[0].toStdString()), Json::parse(lines[1].toStdString()),
                    Json::parse(lines[2].toStdString()), lines[2]};
}

QString dsnFor(const testing::HttpTestServer& server, const QString& project) {
    return QStringLiteral("http://pubkey123@127.0.0.1:%1/%2").arg(server.port()).arg(project);
}

// The keys are listed in the order the expected dumps use, because ordered_json keeps insertion
// order.
CrashContexts softFailureContext() {
    return {{"compression",
             {{"formats", Json::array({"auto", "webp", "avif"})}, {"preset", "balanced"}, {"quality", 70},
              {"fileExtension", "png"}}}};
}

// Compact JSON text of a value. Because the alias is ordered_json, comparing these strings checks
// key order as well as content.
QByteArray dumped(const Json& json) {
    return QByteArray::fromStdString(json.dump());
}

}  // namespace

class ServicesCrashReportTest : public QObject {
    Q_OBJECT

    std::optional<testing::EnvironmentScope> m_user;

private slots:
    // The scope stays in m_user until cleanupTestCase resets the optional, so every test in the
    // run sees the same user name.
    void initTestCase() { m_user.emplace("USER", QString::fromUtf8(kTestUser)); }
    void cleanupTestCase() { m_user.reset(); }

    void messageGoesAsOneEnvelopeWithItsTagAndContext_data() {
        QTest::addColumn<bool>("sendDefaultPii");
        QTest::newRow("personal information off (the default)") << false;
        QTest::newRow("personal information turned on") << true;
    }
    void messageGoesAsOneEnvelopeWithItsTagAndContext() {
        QFETCH(bool, sendDefaultPii);
        testing::HttpTestServer server;
        server.respondWith(200, R"({"id":"x"})");
        testing::ServiceTestScope scope;
        const QString dsn = dsnFor(server, QStringLiteral("42"));
        // configureCrashReporting runs first, so the dsn and sendDefaultPii set after it override
        // whatever it filled in.
        CrashReportService::start([&](CrashReportOptions& options) {
            configureCrashReporting(options);
            options.dsn = dsn;
            options.sendDefaultPii = sendDefaultPii;
        });
        QVERIFY(CrashReportService::isStarted());

        await(CrashReportService::captureMessage(QStringLiteral("Compression failed: Compression failed for format avif"),
                                                 {{QStringLiteral("compression_stage"), QStringLiteral("engine_soft_failure")}},
                                                 softFailureContext()));

        // The count is read right after await, so the request must already have reached the server
        // by the time the capture's result is ready.
        QCOMPARE(server.requests().size(), 1);
        const testing::HttpRecordedRequest& request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/api/42/envelope/"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-sentry-envelope"));
        const QByteArray auth = request.header("X-Sentry-Auth");
        // Only the presence of the three parts is checked, not their order or the rest of the
        // header.
        QVERIFY2(auth.startsWith("Sentry ") && auth.contains("sentry_version=7") && auth.contains("sentry_key=pubkey123"),
                 auth.constData());

        // The envelope header and the event must carry the same 32-character event id, and the
        // item header's length must equal the payload's byte size.
        const Envelope envelope = parseEnvelope(request.body);
        QCOMPARE(envelope.header.at("event_id").get<std::string>(), envelope.event.at("event_id").get<std::string>());
        QCOMPARE(envelope.event.at("event_id").get<std::string>().size(), std::size_t(32));
        QCOMPARE(QString::fromStdString(envelope.header.at("dsn").get<std::string>()), dsn);
        QVERIFY(envelope.header.contains("sent_at"));
        QCOMPARE(envelope.itemHeader.at("type").get<std::string>(), std::string("event"));
        QCOMPARE(envelope.itemHeader.at("length").get<qsizetype>(), envelope.payload.size());

        const Json& event = envelope.event;
        QCOMPARE(dumped(event.at("message")),
                 QByteArray(R"({"formatted":"Compression failed: Compression failed for format avif"})"));
        // A message capture is expected at level info, while an exception capture is expected at
        // error and a crash record at fatal.
        QCOMPARE(event.at("level").get<std::string>(), std::string("info"));
        QCOMPARE(dumped(event.at("tags")), QByteArray(R"({"compression_stage":"engine_soft_failure"})"));
        QCOMPARE(dumped(event.at("contexts")),
                 QByteArray(R"({"compression":{"formats":["auto","webp","avif"],"preset":"balanced","quality":70,"fileExtension":"png"}})"));

        if (sendDefaultPii) {
            QCOMPARE(event.at("user").at("username").get<std::string>(), std::string(kTestUser));
            // With personal information on, the IP address field is the literal {{auto}} text
            // rather than an actual address.
            QCOMPARE(event.at("user").at("ip_address").get<std::string>(), std::string("{{auto}}"));
        } else {
            QVERIFY(!event.contains("user"));
            QVERIFY(!event.contains("server_name"));
            QVERIFY(!request.body.contains(kTestUser));
            const QByteArray host = QHostInfo::localHostName().toUtf8();
            // Host names shorter than four characters are not searched for, because so short a
            // string could appear in the body by chance.
            QVERIFY(host.size() < 4 || !request.body.contains(host));
        }
    }

    void exceptionCarriesItsTypeTextTagAndContext() {
        testing::HttpTestServer server;
        server.respondWith(200);
        testing::ServiceTestScope scope;
        const QString dsn = dsnFor(server, QStringLiteral("7"));
        // Only the dsn is set here, without configureCrashReporting, so sendDefaultPii keeps the
        // options' default. The missing user field checked below shows that this default sends no
        // user.
        CrashReportService::start([&](CrashReportOptions& options) { options.dsn = dsn; });

        const auto error = std::make_exception_ptr(std::runtime_error("Engine binary not found at: /opt/engine"));
        await(CrashReportService::captureException(
            error, {{QStringLiteral("compression_stage"), QStringLiteral("exception")}},
            {{"compression", {{"preset", "web"}, {"quality", 40}, {"targetFormats", Json::array({"webp"})}}}}));

        QCOMPARE(server.requests().size(), 1);
        const Json event = parseEnvelope(server.requests().first().body).event;
        QCOMPARE(event.at("level").get<std::string>(), std::string("error"));
        const Json& exception = event.at("exception").at("values").at(0);
        // The exception type is expected as its qualified C++ name.
        QCOMPARE(exception.at("type").get<std::string>(), std::string("std::runtime_error"));
        // Paths leave as their file names only.
        QCOMPARE(exception.at("value").get<std::string>(), std::string("Engine binary not found at: engine"));
        QCOMPARE(dumped(event.at("tags")), QByteArray(R"({"compression_stage":"exception"})"));
        QCOMPARE(dumped(event.at("contexts")),
                 QByteArray(R"({"compression":{"preset":"web","quality":40,"targetFormats":["webp"]}})"));
        QVERIFY(!event.contains("user"));
    }

    // The texts of a failed run as the service sends them, with the user's paths in them.
    void pathsLeaveWithoutTheUsersFolders_data() {
        QTest::addColumn<QString>("sent");  // "HOME" stands for the home folder
        QTest::addColumn<QString>("withoutPii");
        // Below home, the home prefix becomes ~. Outside home, only the last path part stays, and
        // a trailing slash does not add an empty part, so a folder elsewhere ending in Out/ is
        // sent as Out.
        QTest::newRow("a file below home") << "Failed to save file: HOME/Pictures/Out/a.webp is an input"
                                           << "Failed to save file: ~/Pictures/Out/a.webp is an input";
        QTest::newRow("home itself") << "Cannot create folder: HOME" << "Cannot create folder: ~";
        QTest::newRow("a folder elsewhere") << "Cannot create folder: /media/ann/Disk/Out/"
                                            << "Cannot create folder: Out";
        QTest::newRow("engine error output") << "Compression failed: cannot open '/srv/ann/x.png'"
                                             << "Compression failed: cannot open 'x.png'";
        // HOMEother shares home's prefix but is a different folder. It is therefore cut like any
        // other path to a.png, not turned into ~other.
        QTest::newRow("a longer name that starts like home") << "at HOMEother/a.png" << "at a.png";
        // Text containing :// is expected to arrive unchanged, so web addresses are not shortened
        // like paths.
        QTest::newRow("an address is no path") << "see https://example.org/a/b" << "see https://example.org/a/b";
        QTest::newRow("no path") << "Compression failed for format webp" << "Compression failed for format webp";
    }
    void pathsLeaveWithoutTheUsersFolders() {
        QFETCH(QString, sent);
        QFETCH(QString, withoutPii);
        // Each row runs twice, first with personal information off and then on. With it on, the
        // text must arrive unchanged. With it off, all three places it appears (exception value,
        // context field and message) must carry the withoutPii form.
        for (const bool sendDefaultPii : {false, true}) {
            testing::HttpTestServer server;
            server.respondWith(200);
            testing::ServiceTestScope scope;
            const QString home = QDir::homePath();
            // HOME is replaced with the machine's real home path at run time, so the expected
            // forms can use ~ wherever home happens to be.
            const QString text = QString(sent).replace("HOME", home);
            const QString dsn = dsnFor(server, QStringLiteral("7"));
            CrashReportService::start([&](CrashReportOptions& options) {
                options.dsn = dsn;
                options.sendDefaultPii = sendDefaultPii;
            });
            const auto error = std::make_exception_ptr(std::runtime_error(text.toStdString()));
            await(CrashReportService::captureException(error, {}, {{"compression", {{"input", text.toStdString()}}}}));
            await(CrashReportService::captureMessage(text));

            QCOMPARE(server.requests().size(), 2);
            const QString expected = sendDefaultPii ? text : QString(withoutPii).replace("HOME", home);
            const Json exception = parseEnvelope(server.requests().at(0).body).event;
            QCOMPARE(QString::fromStdString(exception.at("exception").at("values").at(0).at("value")), expected);
            QCOMPARE(QString::fromStdString(exception.at("contexts").at("compression").at("input")), expected);
            const Json message = parseEnvelope(server.requests().at(1).body).event;
            QCOMPARE(QString::fromStdString(message.at("message").at("formatted")), expected);
            if (!sendDefaultPii) {
                // With personal information off, the raw home path must be absent from the whole
                // exception envelope body, not only from the checked fields.
                QVERIFY(!server.requests().at(0).body.contains(home.toUtf8()));
            }
        }
    }

    void clientThatDidNotStartSendsNothing_data() {
        QTest::addColumn<bool>("start");
        QTest::addColumn<QString>("dsn");
        // Three ways of not being started: start is never called, the address is empty, or the
        // address has no public key or project, like the no-public-key parse row.
        QTest::newRow("never started") << false << "";
        QTest::newRow("started without an address") << true << "";
        QTest::newRow("started with a broken address") << true << "http://127.0.0.1:9/no-key";
    }
    void clientThatDidNotStartSendsNothing() {
        QFETCH(bool, start);
        QFETCH(QString, dsn);
        testing::ServiceTestScope scope;
        if (start) {
            CrashReportService::start([&](CrashReportOptions& options) { options.dsn = dsn; });
        }
        // Even after start, isStarted must be false when the address yields no endpoint, and the
        // captures that follow must make no network request at all.
        QVERIFY(!CrashReportService::isStarted());
        await(CrashReportService::captureMessage(QStringLiteral("Compression failed: x")));
        await(CrashReportService::captureException(std::make_exception_ptr(std::logic_error("y"))));
        QCOMPARE(scope.network().count(), 0);
    }

    void undeliveredReportEndsQuietly_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("server error") << "500";
        QTest::newRow("server never answers") << "silent";
    }
    void undeliveredReportEndsQuietly() {
        QFETCH(QString, failure);
        testing::HttpTestServer server;
        server.respondWith(500);
        // Both rows answer with 500, and the silent row additionally never answers. In both cases
        // await must still return.
        if (failure == QLatin1String("silent")) {
            server.neverAnswer();
        }
        testing::ServiceTestScope scope;
        const QString dsn = dsnFor(server, QStringLiteral("3"));
        CrashReportService::start([&](CrashReportOptions& options) { options.dsn = dsn; });
        await(CrashReportService::captureMessage(QStringLiteral("m")));  // returns, never throws
        // Exactly one attempt has reached the server by the time await returns.
        QCOMPARE(server.requests().size(), 1);
    }

    void buildDefaultsReportNoPersonalInformation() {
        // Uses the build's own settings instead of the test defaults, so it checks what a shipped
        // build would configure.
        testing::ServiceTestScope scope(ServiceSettings::fromBuild());
        CrashReportOptions options;
        configureCrashReporting(options);
        QVERIFY(!options.sendDefaultPii);
    }

    void projectAddressGivesTheEnvelopeEndpoint_data() {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("key");
        QTest::newRow("hosted") << "https://abc@o1.ingest.example.org/123"
                                << "https://o1.ingest.example.org/api/123/envelope/" << "abc";
        QTest::newRow("port and path prefix") << "http://k@127.0.0.1:9000/relay/7"
                                              << "http://127.0.0.1:9000/relay/api/7/envelope/" << "k";
        QTest::newRow("trailing slash") << "https://k@host.example/55/" << "https://host.example/api/55/envelope/"
                                        << "k";
        QTest::newRow("no public key") << "https://host.example/1" << "" << "";
        QTest::newRow("no project") << "https://k@host.example/" << "" << "";
        QTest::newRow("not http") << "ftp://k@host.example/1" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
    }
    void projectAddressGivesTheEnvelopeEndpoint() {
        QFETCH(QString, dsn);
        QFETCH(QString, endpoint);
        QFETCH(QString, key);
        const auto parsed = CrashReportDsn::parse(dsn);
        QCOMPARE(parsed.has_value(), !endpoint.isEmpty());
        if (parsed) {
            QCOMPARE(parsed->envelopeUrl.toString(), endpoint);
            QCOMPARE(parsed->publicKey, key);
        }
    }

    void crashRecordsLeaveOnlyWhileCollectionIsOn() {
        // Two servers keep crash records (project 9) apart from crash reports (project 10), so the
        // counts show that records go only to the crashlytics address.
        testing::HttpTestServer records;
        records.respondWith(200);
        testing::HttpTestServer reports;
        reports.respondWith(200);
        ServiceSettings settings = testing::servicesOff();
        settings.crashlyticsDsn = dsnFor(records, QStringLiteral("9"));
        settings.sentryDsn = dsnFor(reports, QStringLiteral("10"));
        testing::ServiceTestScope scope(settings);

        const auto error = std::make_exception_ptr(std::out_of_range("index 5"));
        // A record made before initialize and one made after initialize(false) must both be
        // dropped. Records are sent only after initialize(true).
        await(CrashlyticsService::recordError(error));  // before initialize: off
        await(CrashlyticsService::initialize(false));
        await(CrashlyticsService::recordError(error));
        QCOMPARE(scope.network().count(), 0);

        await(CrashlyticsService::initialize(true));
        // The second argument is expected to appear in the event's extra.stack_trace field.
        await(CrashlyticsService::recordError(error, QStringLiteral("#0 main")));
        await(CrashlyticsService::recordUiError(QStringLiteral("layout failed")));

        QCOMPARE(records.requests().size(), 2);
        QCOMPARE(reports.requests().size(), 0);
        QCOMPARE(records.requests().first().target, QByteArray("/api/9/envelope/"));
        // Crash records are expected at level fatal. This holds both for an exception and for a UI
        // error given only as text, whose text becomes the exception value.
        const Json fatal = parseEnvelope(records.requests().at(0).body).event;
        QCOMPARE(fatal.at("level").get<std::string>(), std::string("fatal"));
        const Json& exception = fatal.at("exception").at("values").at(0);
        QCOMPARE(exception.at("type").get<std::string>(), std::string("std::out_of_range"));
        QCOMPARE(exception.at("value").get<std::string>(), std::string("index 5"));
        QCOMPARE(fatal.at("extra").at("stack_trace").get<std::string>(), std::string("#0 main"));
        QVERIFY(!fatal.contains("user"));
        const Json ui = parseEnvelope(records.requests().at(1).body).event;
        QCOMPARE(ui.at("level").get<std::string>(), std::string("fatal"));
        QCOMPARE(ui.at("exception").at("values").at(0).at("value").get<std::string>(), std::string("layout failed"));
    }

    // The worker thread only hands the error over. The report must be made on the thread running
    // this test, which the recorder notes for each report.
    void uncaughtErrorOfAWorkerIsRecordedOnTheEventLoop() {
        testing::ServiceTestScope scope;
        auto recorder = std::make_shared<testing::RecordingCrashReporter>();
        CrashlyticsService::resetForTesting(recorder);
        await(CrashlyticsService::initialize(true));

        std::thread worker([] {
            CrashlyticsService::recordUncaughtError(std::make_exception_ptr(std::runtime_error("from a worker")));
        });
        worker.join();

        // QTRY_COMPARE keeps processing events until the report appears, because the handover is
        // delivered on this thread's event loop.
        QTRY_COMPARE(recorder->reports.size(), 1);
        const auto& report = recorder->reports.first();
        QCOMPARE(report.thread, QThread::currentThread());
        QCOMPARE(report.error->value, QStringLiteral("from a worker"));
        QCOMPARE(int(report.error->level), int(CrashLevel::fatal));
        // An uncaught error from a worker is still expected at level fatal and marked as handled.
        QVERIFY(report.error->handled);
    }

    // One recorder stands in for both clients, so each capture lands in its reports list in call
    // order and nothing reaches the network.
    void recordingReporterStandsInForBothClients() {
        testing::ServiceTestScope scope;
        auto recorder = std::make_shared<testing::RecordingCrashReporter>();
        CrashReportService::resetForTesting(recorder);
        CrashlyticsService::resetForTesting(recorder);
        await(CrashlyticsService::initialize(true));

        await(CrashReportService::captureMessage(QStringLiteral("Compression failed: x"),
                                                 {{QStringLiteral("compression_stage"), QStringLiteral("engine_soft_failure")}},
                                                 softFailureContext()));
        // A thrown int carries no message. Its type is expected as int, and the record is fatal
        // like any other crash record.
        await(CrashlyticsService::recordError(std::make_exception_ptr(42)));

        QCOMPARE(recorder->reports.size(), 2);
        QCOMPARE(recorder->reports[0].message, QStringLiteral("Compression failed: x"));
        // The value of the first tag, which is the only tag passed.
        QCOMPARE(recorder->reports[0].tags.front().second, QStringLiteral("engine_soft_failure"));
        QVERIFY(recorder->reports[1].error.has_value());
        QCOMPARE(recorder->reports[1].error->type, QStringLiteral("int"));
        QCOMPARE(int(recorder->reports[1].error->level), int(CrashLevel::fatal));
        QCOMPARE(scope.network().count(), 0);
    }
};

QTEST_GUILESS_MAIN(ServicesCrashReportTest)
#include "ServicesCrashReportTest.moc"
