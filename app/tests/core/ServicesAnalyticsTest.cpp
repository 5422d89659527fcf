/*
 * Tests a static analytics service that must be initialized before it sends anything. When
 * collection is on and the settings are complete, each event becomes one JSON POST to the
 * configured collect URL, with the measurement id and API secret as query items. The tests point
 * the settings at a local HTTP test server inside a scope that also counts network requests. They
 * also cover dropping events before initialize, with collection off or with incomplete settings,
 * swallowing failed sends, and a client that refuses to initialize.
 */
#include "core/services/AnalyticsService.hpp"
#include "features/feedback/models/FeedbackType.hpp"
#include "support/HttpTestServer.hpp"
#include "support/RecordingAnalyticsClient.hpp"
#include "support/ServiceTestScope.hpp"
#include "support/TemporaryPreferenceStore.hpp"

#include <QTest>
#include <QUrlQuery>

#include <stdexcept>

using namespace app;
using app::testing::await;
using Json = nlohmann::ordered_json;

namespace {

// Lets a data row choose which log method to call.
enum class Call { appOpen, imageCompression, imageCompressionFailed, feedbackSubmit };

QCoro::Task<void> log(Call call) {
    switch (call) {
    case Call::appOpen:
        return AnalyticsService::logAppOpen();
    case Call::imageCompression:
        return AnalyticsService::logImageCompression(3, QStringLiteral("balanced"), 70);
    case Call::imageCompressionFailed:
        return AnalyticsService::logImageCompressionFailed(QStringLiteral("engine_soft_failure"), QStringLiteral("web"), 40);
    case Call::feedbackSubmit:
        return AnalyticsService::logFeedbackSubmit(FeedbackType::bug);
    }
    // Reached only for a value outside the four enumerators. It keeps every path returning a task.
    return AnalyticsService::logAppOpen();
}

// Awaits the four events one after another, so each request is finished before the next starts.
void logEveryEvent() {
    for (Call call : {Call::appOpen, Call::imageCompression, Call::imageCompressionFailed, Call::feedbackSubmit}) {
        await(log(call));
    }
}

// Starts from settings with every service off and fills in only the three analytics fields, so
// nothing else can send requests.
ServiceSettings pointingAt(const QUrl& endpoint) {
    ServiceSettings settings = testing::servicesOff();
    settings.analyticsCollectUrl = endpoint.toString();
    settings.analyticsMeasurementId = QStringLiteral("G-TEST123");
    settings.analyticsApiSecret = QStringLiteral("s3cr3t");
    return settings;
}

/// Refuses to switch collection, as a broken analytics client would.
class RefusingClient final : public AnalyticsClient {
public:
    // co_return makes this a coroutine, so the exception is raised inside the task's body rather
    // than before a task is returned.
    QCoro::Task<void> setCollectionEnabled(bool) override {
        throw std::runtime_error("analytics unavailable");
        co_return;
    }
    QCoro::Task<void> logEvent(QString, AnalyticsParameters) override {
        ++events;
        co_return;
    }
    // Counts logged events, so a test can show that none reached the client.
    int events = 0;
};

}  // namespace

// Registering the enum is needed before QTest::addColumn can hold it as a data column.
Q_DECLARE_METATYPE(Call)

class ServicesAnalyticsTest : public QObject {
    Q_OBJECT

private slots:
    // The expected params are compared as dumped text, so both the key order and the values must
    // match. The feedback type is sent as its label, and app_open sends an empty object.
    void eachEventIsPostedToTheCollectEndpoint_data() {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("params");
        QTest::newRow("app open") << Call::appOpen << "app_open" << QByteArray("{}");
        QTest::newRow("compression") << Call::imageCompression << "image_compression"
                                     << QByteArray(R"({"image_count":3,"preset":"balanced","quality":70})");
        QTest::newRow("compression failed") << Call::imageCompressionFailed << "image_compression_failed"
                                            << QByteArray(R"({"stage":"engine_soft_failure","preset":"web","quality":40})");
        QTest::newRow("feedback carries the label") << Call::feedbackSubmit << "feedback_submit"
                                                    << QByteArray(R"({"feedback_type":"Bug Report"})");
    }
    void eachEventIsPostedToTheCollectEndpoint() {
        QFETCH(Call, call);
        QFETCH(QString, name);
        QFETCH(QByteArray, params);
        testing::HttpTestServer server;
        server.respondWith(204);
        testing::ServiceTestScope scope(pointingAt(server.url(QStringLiteral("/mp/collect"))));

        await(AnalyticsService::initialize(true));
        await(log(call));

        QCOMPARE(server.requests().size(), 1);
        const testing::HttpRecordedRequest& request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.url().path(), QStringLiteral("/mp/collect"));
        const QUrlQuery query(request.url());
        QCOMPARE(query.queryItemValue(QStringLiteral("measurement_id")), QStringLiteral("G-TEST123"));
        QCOMPARE(query.queryItemValue(QStringLiteral("api_secret")), QStringLiteral("s3cr3t"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));

        const Json body = Json::parse(request.body.toStdString());
        // The body holds exactly two keys, client_id and events, and events holds the one logged
        // event.
        QCOMPARE(body.size(), std::size_t(2));
        QVERIFY(body.at("client_id").is_string() && !body.at("client_id").get<std::string>().empty());
        QCOMPARE(body.at("events").size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(body.at("events").at(0).at("name").get<std::string>()), name);
        QCOMPARE(QByteArray::fromStdString(body.at("events").at(0).at("params").dump()), params);
    }

    // All four requests after one initialize carry the same non-empty client_id.
    void oneLaunchKeepsOneClientId() {
        testing::HttpTestServer server;
        server.respondWith(204);
        testing::ServiceTestScope scope(pointingAt(server.url(QStringLiteral("/mp/collect"))));
        await(AnalyticsService::initialize(true));
        logEveryEvent();
        QCOMPARE(server.requests().size(), 4);
        const std::string first = Json::parse(server.requests().first().body.toStdString()).at("client_id");
        for (const auto& request : server.requests()) {
            QCOMPARE(Json::parse(request.body.toStdString()).at("client_id").get<std::string>(), first);
        }
    }

    // Nothing was initialized, so all four events are dropped before reaching the network, and
    // logging does not initialize the service on its own.
    void eventsBeforeInitializeAreDropped() {
        testing::HttpTestServer server;
        server.respondWith(204);
        testing::ServiceTestScope scope(pointingAt(server.url(QStringLiteral("/mp/collect"))));
        logEveryEvent();
        QVERIFY(!AnalyticsService::isInitialized());
        QCOMPARE(scope.network().count(), 0);
        QCOMPARE(server.requests().size(), 0);
    }

    // Initializing with collection off still counts as initialized, but no event leaves the
    // process.
    void switchOffInitializesButNothingLeaves() {
        testing::HttpTestServer server;
        server.respondWith(204);
        testing::ServiceTestScope scope(pointingAt(server.url(QStringLiteral("/mp/collect"))));
        await(AnalyticsService::initialize(false));
        QVERIFY(AnalyticsService::isInitialized());
        logEveryEvent();
        QCOMPARE(scope.network().count(), 0);
        QCOMPARE(server.requests().size(), 0);
    }

    // With the recording client installed, collection off is passed to the client as false, and
    // the event is still handed to the client under its name.
    void eventsStillReachTheClientWhenCollectionIsOff() {
        testing::ServiceTestScope scope;
        auto client = std::make_shared<testing::RecordingAnalyticsClient>();
        AnalyticsService::resetForTesting(client);
        await(AnalyticsService::initialize(false));
        await(AnalyticsService::logImageCompression(2, QStringLiteral("max"), 30));
        QCOMPARE(client->collectionEnabled, std::optional<bool>(false));
        QCOMPARE(client->events.size(), 1);
        QCOMPARE(client->events.first().name, QStringLiteral("image_compression"));
    }

    // A missing endpoint, measurement id or API secret, or an endpoint that parses without a host,
    // sends nothing. Initialize still succeeds in each of these cases.
    void incompleteSettingsSendNothing_data() {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("measurementId");
        QTest::addColumn<QString>("apiSecret");
        QTest::newRow("nothing configured") << "" << "" << "";
        QTest::newRow("no endpoint") << "" << "G-1" << "secret";
        QTest::newRow("no measurement id") << "http://127.0.0.1:9/mp/collect" << "" << "secret";
        QTest::newRow("no API secret") << "http://127.0.0.1:9/mp/collect" << "G-1" << "";
        QTest::newRow("endpoint without a host") << "not a url" << "G-1" << "secret";
    }
    void incompleteSettingsSendNothing() {
        QFETCH(QString, endpoint);
        QFETCH(QString, measurementId);
        QFETCH(QString, apiSecret);
        ServiceSettings settings = testing::servicesOff();
        settings.analyticsCollectUrl = endpoint;
        settings.analyticsMeasurementId = measurementId;
        settings.analyticsApiSecret = apiSecret;
        testing::ServiceTestScope scope(settings);

        await(AnalyticsService::initialize(true));
        QVERIFY(AnalyticsService::isInitialized());
        logEveryEvent();
        QCOMPARE(scope.network().count(), 0);
    }

    void lostEventsAreSwallowedAndLaterOnesStillGo_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("server error") << "500";
        QTest::newRow("refused connection") << "refused";
        QTest::newRow("server never answers") << "silent";
    }
    // A 500 reply, a refused connection and a server that never answers must all let the log call
    // return without throwing. A later event is still attempted, as the request count rising from
    // 1 to 2 shows, and the service stays initialized.
    void lostEventsAreSwallowedAndLaterOnesStillGo() {
        QFETCH(QString, failure);
        testing::HttpTestServer failing;
        failing.respondWith(500);
        if (failure == QLatin1String("silent")) {
            failing.neverAnswer();
        }
        QUrl endpoint = failing.url(QStringLiteral("/mp/collect"));
        if (failure == QLatin1String("refused")) {
            // For the refused case the port is switched to a closed one, so the running server is
            // never reached.
            endpoint.setPort(testing::HttpTestServer::closedPort());
        }
        testing::ServiceTestScope scope(pointingAt(endpoint));
        await(AnalyticsService::initialize(true));

        await(AnalyticsService::logAppOpen());  // must return, without an exception
        QCOMPARE(scope.network().count(), 1);
        await(AnalyticsService::logFeedbackSubmit(FeedbackType::general));
        QCOMPARE(scope.network().count(), 2);
        QVERIFY(AnalyticsService::isInitialized());
    }

    // When the client throws while switching collection on, initialize does not throw but leaves
    // the service uninitialized. Every later event is then dropped before it reaches the client.
    void aRefusedInitializeDropsEveryLaterEvent() {
        testing::ServiceTestScope scope;
        auto client = std::make_shared<RefusingClient>();
        AnalyticsService::resetForTesting(client);
        await(AnalyticsService::initialize(true));
        QVERIFY(!AnalyticsService::isInitialized());
        logEveryEvent();
        QCOMPARE(client->events, 0);
    }
};

QTEST_GUILESS_MAIN(ServicesAnalyticsTest)
#include "ServicesAnalyticsTest.moc"
