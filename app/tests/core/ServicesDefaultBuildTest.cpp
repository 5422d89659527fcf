/*
 * Checks that a build without any service addresses makes no network request at all. Every service
 * is started with collection on and then used the way a run and the screens would use it. The test
 * skips itself when the build does carry addresses, so it never reaches a real endpoint.
 */
#include "core/services/AnalyticsService.hpp"
#include "features/feedback/models/FeedbackType.hpp"
#include "core/services/CrashReportService.hpp"
#include "core/services/CrashlyticsService.hpp"
#include "core/services/UpdateService.hpp"
#include "features/feedback/services/SupabaseService.hpp"
#include "support/ServiceTestScope.hpp"
#include "support/TemporaryPreferenceStore.hpp"

#include <QTest>

#include <stdexcept>

using namespace app;
using app::testing::await;

class ServicesDefaultBuildTest : public QObject {
    Q_OBJECT

private slots:
    void buildWithoutAddressesSendsNothingAtAll() {
        const ServiceSettings build = ServiceSettings::fromBuild();
        // A single configured address is enough to skip the test.
        if (!build.analyticsCollectUrl.isEmpty() || !build.crashlyticsDsn.isEmpty() || !build.sentryDsn.isEmpty() ||
            !build.updateFeedUrl.isEmpty() || !build.supabaseUrl.isEmpty()) {
            QSKIP("this build is configured with service addresses; tests must not reach them");
        }
        testing::ServiceTestScope scope(build);

        // Start-up with the switch on, as far as the services go.
        await(CrashlyticsService::initialize(true));
        await(AnalyticsService::initialize(true));
        await(AnalyticsService::logAppOpen());
        CrashReportService::start();
        await(SupabaseService::initialize());
        await(UpdateService::initialize());

        // What a run and the screens do afterwards.
        await(AnalyticsService::logImageCompression(1, QStringLiteral("balanced"), 70));
        await(AnalyticsService::logImageCompressionFailed(QStringLiteral("exception"), QStringLiteral("web"), 30));
        await(AnalyticsService::logFeedbackSubmit(FeedbackType::general));
        await(CrashReportService::captureMessage(QStringLiteral("Compression failed: Compression failed")));
        await(CrashReportService::captureException(std::make_exception_ptr(std::runtime_error("x"))));
        await(CrashlyticsService::recordError(std::make_exception_ptr(std::runtime_error("y"))));
        const bool stored = await(SupabaseService::submitFeedback(
            FeedbackSubmission::fromForm({}, FeedbackType::bug, QStringLiteral("t"), QStringLiteral("d"))));
        const UpdateCheckResult update = await(UpdateService::checkForUpdates());

        // Without addresses each call still returns a result: analytics reports initialized, crash
        // reporting stays unstarted, feedback storage returns false and the update check reports
        // failed, all with a network count of zero.
        QVERIFY(AnalyticsService::isInitialized());
        QVERIFY(!CrashReportService::isStarted());
        QVERIFY(!stored);
        QCOMPARE(update.status, UpdateCheckStatus::failed);
        QCOMPARE(scope.network().count(), 0);
    }
};

QTEST_GUILESS_MAIN(ServicesDefaultBuildTest)
#include "ServicesDefaultBuildTest.moc"
