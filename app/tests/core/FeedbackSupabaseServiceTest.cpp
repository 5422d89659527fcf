/*
 * Tests for SupabaseService, which keeps one static client. initialize builds the client from the
 * current ServiceSettings, client() throws until that has succeeded, and submitFeedback posts one
 * feedback row and answers true or false. A local HttpTestServer stands in for the backend and
 * records each request. ServiceTestScope installs the settings for a test and counts network
 * requests, so tests can show when nothing was sent. submitFeedback answers false without a
 * request when initialize was never called, failed, or the backend is off in this build.
 */
#include "features/feedback/services/SupabaseService.hpp"
#include "support/HttpTestServer.hpp"
#include "support/ServiceTestScope.hpp"
#include "support/TemporaryPreferenceStore.hpp"

#include <QTest>

using namespace app;
using app::testing::await;

namespace {

// The key is only compared as given; it is expected back in both the apikey and Authorization
// headers.
constexpr const char* kAnonKey = "eyJhbGciOiJIUzI1NiJ9.anon.key";

// Starts from settings with services off and sets only the backend address and key, so nothing
// else reaches the network.
ServiceSettings backendAt(const QUrl& url) {
    ServiceSettings settings = testing::servicesOff();
    settings.supabaseUrl = url.toString();
    settings.supabaseAnonKey = QString::fromLatin1(kAnonKey);
    return settings;
}

// No e-mail is given, so the expected body carries "email":null.
FeedbackSubmission sampleRow() {
    return FeedbackSubmission(std::nullopt, FeedbackType::feature, QStringLiteral("Dark mode"),
                              QStringLiteral("Please."), QStringLiteral("1.4.0"), QStringLiteral("linux"));
}

}  // namespace

class FeedbackSupabaseServiceTest : public QObject {
    Q_OBJECT

private slots:
    // A 201 reply counts as success. Exactly one POST must go to /rest/v1/feedback, with the key
    // as apikey and as a Bearer token, a JSON content type and Prefer return=minimal. The body is
    // the row's compact JSON.
    void storedRowIsInsertedWithTheAnonymousKey() {
        testing::HttpTestServer server;
        server.respondWith(201);
        testing::ServiceTestScope scope(backendAt(server.url(QStringLiteral("/"))));
        await(SupabaseService::initialize());

        QVERIFY(await(SupabaseService::submitFeedback(sampleRow())));

        QCOMPARE(server.requests().size(), 1);
        const testing::HttpRecordedRequest& request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/rest/v1/feedback"));
        QCOMPARE(request.header("apikey"), QByteArray(kAnonKey));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer ") + kAnonKey);
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("Prefer"), QByteArray("return=minimal"));
        QCOMPARE(request.body,
                 QByteArray(R"({"email":null,"feedback_type":"feature","title":"Dark mode","description":"Please.","app_version":"1.4.0","platform":"linux"})"));
    }

    // Only 201 counts as success, so a plain 200 also answers false, as do a connection refused
    // and a server that never replies.
    void anyOtherOutcomeAnswersFalse_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("refused by the access rules") << "401";
        QTest::newRow("forbidden") << "403";
        QTest::newRow("server error") << "500";
        QTest::newRow("OK without the created row") << "200";
        QTest::newRow("refused connection") << "refused";
        QTest::newRow("server never answers") << "silent";
    }
    void anyOtherOutcomeAnswersFalse() {
        QFETCH(QString, failure);
        testing::HttpTestServer server;
        bool isStatus = false;
        const int status = failure.toInt(&isStatus);
        // Rows that are not a status keep the 201 reply, so only the connection fault can make
        // them fail; the body is a policy error text for the error statuses.
        server.respondWith(isStatus ? status : 201, R"({"message":"new row violates row-level security policy"})");
        if (failure == QLatin1String("silent")) {
            server.neverAnswer();
        }
        QUrl url = server.url(QStringLiteral("/"));
        if (failure == QLatin1String("refused")) {
            // closedPort gives a port with nothing listening, so the connection is refused.
            url.setPort(testing::HttpTestServer::closedPort());
        }
        testing::ServiceTestScope scope(backendAt(url));
        await(SupabaseService::initialize());

        QVERIFY(!await(SupabaseService::submitFeedback(sampleRow())));
        // Every failure leads to exactly one request, with no second attempt.
        QCOMPARE(scope.network().count(), 1);  // nothing is retried
    }

    // initialize is never called here, so client() throws with its message, and submitting sends
    // nothing and answers false.
    void withoutClientNothingIsSentAndTheAnswerIsFalse() {
        testing::HttpTestServer server;
        server.respondWith(201);
        testing::ServiceTestScope scope(backendAt(server.url()));

        QVERIFY_THROWS_EXCEPTION(SupabaseNotInitializedException, SupabaseService::client());
        // Catching the exception again lets the test compare its what() text, which the check
        // above does not look at.
        try {
            SupabaseService::client();
        } catch (const std::exception& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Supabase not initialized. Call initialize() first."));
        }
        QVERIFY(!await(SupabaseService::submitFeedback(sampleRow())));
        QCOMPARE(scope.network().count(), 0);
    }

    // An address with no scheme, a non-http scheme or an empty key each make initialize throw
    // SupabaseError, and then no client is held.
    void failedInitializeThrowsAndHoldsNoClient_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("key");
        QTest::newRow("not an address") << "no scheme here" << kAnonKey;
        QTest::newRow("not http") << "ftp://127.0.0.1/" << kAnonKey;
        QTest::newRow("no key") << "http://127.0.0.1:9/" << "";
    }
    void failedInitializeThrowsAndHoldsNoClient() {
        QFETCH(QString, url);
        QFETCH(QString, key);
        ServiceSettings settings = testing::servicesOff();
        settings.supabaseUrl = url;
        settings.supabaseAnonKey = key;
        testing::ServiceTestScope scope(settings);

        QVERIFY_THROWS_EXCEPTION(SupabaseError, await(SupabaseService::initialize()));
        QVERIFY_THROWS_EXCEPTION(SupabaseNotInitializedException, SupabaseService::client());
        QVERIFY(!await(SupabaseService::submitFeedback(sampleRow())));
        QCOMPARE(scope.network().count(), 0);
    }

    // With the default scope the backend is off in this build: initialize succeeds and a client
    // exists, yet submitting answers false and makes no request.
    void backendOffInThisBuildAnswersFalseWithoutARequest() {
        testing::ServiceTestScope scope;
        await(SupabaseService::initialize());
        SupabaseService::client();  // held, but it has nowhere to send to
        QVERIFY(!await(SupabaseService::submitFeedback(sampleRow())));
        QCOMPARE(scope.network().count(), 0);
    }

    // A second initialize after the settings change keeps the first client, the same object by
    // address, so rows still go to the first server.
    void secondInitializeKeepsTheFirstClient() {
        testing::HttpTestServer first;
        first.respondWith(201);
        testing::HttpTestServer second;
        second.respondWith(201);
        testing::ServiceTestScope scope(backendAt(first.url(QStringLiteral("/"))));
        await(SupabaseService::initialize());
        SupabaseClient* held = &SupabaseService::client();

        ServiceSettings::setCurrentForTesting(backendAt(second.url(QStringLiteral("/"))));
        await(SupabaseService::initialize());
        QCOMPARE(&SupabaseService::client(), held);

        QVERIFY(await(SupabaseService::submitFeedback(sampleRow())));
        QCOMPARE(first.requests().size(), 1);
        QCOMPARE(second.requests().size(), 0);
    }

    // A base address with a path and doubled trailing slashes keeps the path and gains a single
    // slash before rest/v1/feedback.
    void projectAddressMayCarryAPathAndATrailingSlash() {
        testing::HttpTestServer server;
        server.respondWith(201);
        testing::ServiceTestScope scope(backendAt(server.url(QStringLiteral("/project//"))));
        await(SupabaseService::initialize());
        QVERIFY(await(SupabaseService::submitFeedback(sampleRow())));
        QCOMPARE(server.requests().first().target, QByteArray("/project/rest/v1/feedback"));
    }
};

QTEST_GUILESS_MAIN(FeedbackSupabaseServiceTest)
#include "FeedbackSupabaseServiceTest.moc"
