/*
 * Records errors through one lazily built reporter, behind a collection flag that starts off. The
 * shared state holds the flag and the reporter. reporter() builds an envelope reporter from the
 * settings' crash-record address on first use, or a silent one when the address is empty or
 * unusable, and keeps it until resetForTesting. recordUncaughtError moves the work onto the
 * application's thread before it touches that state.
 */
#include "core/services/CrashlyticsService.hpp"

#include "core/async/Tasks.hpp"
#include "core/services/EnvelopeCrashReporter.hpp"
#include "core/services/ServiceSettings.hpp"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>

namespace app {
namespace {

/// Sends nothing: the crash-record address of this build is empty or unusable.
class SilentCrashReporter final : public CrashReporter {
public:
    QCoro::Task<void> captureMessage(QString, CrashTags, CrashContexts) override { co_return; }
    QCoro::Task<void> captureException(CapturedError, CrashTags, CrashContexts) override { co_return; }
};

struct CrashlyticsState {
    bool collectionEnabled = false;
    std::shared_ptr<CrashReporter> reporter;
};

CrashlyticsState& state() {
    static CrashlyticsState current;
    return current;
}

// Built once and cached, so later changes to the settings take effect only after resetForTesting
// clears the reporter. An empty address is silent; only a non-empty, unusable one gets a warning.
std::shared_ptr<CrashReporter> reporter() {
    auto& current = state();
    if (!current.reporter) {
        const ServiceSettings& settings = ServiceSettings::current();
        if (auto dsn = CrashReportDsn::parse(settings.crashlyticsDsn)) {
            current.reporter = std::make_shared<EnvelopeCrashReporter>(std::move(*dsn), settings.sendDefaultPii,
                                                                       settings.applicationVersion);
        } else {
            if (!settings.crashlyticsDsn.isEmpty()) {
                qWarning().noquote() << "Crash records stay off: not a project address:" << settings.crashlyticsDsn;
            }
            current.reporter = std::make_shared<SilentCrashReporter>();
        }
    }
    return current.reporter;
}

}  // namespace

QCoro::Task<void> CrashlyticsService::initialize(bool enabled) {
    // Building the reporter first makes any address warning appear at initialisation, even when
    // collection is being turned off.
    reporter();
    state().collectionEnabled = enabled;
    co_return;
}

bool CrashlyticsService::isCollectionEnabled() {
    return state().collectionEnabled;
}

QCoro::Task<void> CrashlyticsService::recordError(CapturedError error, bool fatal) {
    if (!state().collectionEnabled) {
        co_return;
    }
    // Overrides whatever level the error carried; handled keeps its value, which is true unless
    // the caller changed it.
    error.level = fatal ? CrashLevel::fatal : CrashLevel::error;
    auto target = reporter();
    CrashTags noTags;
    CrashContexts noContexts;
    co_await target->captureException(std::move(error), std::move(noTags), std::move(noContexts));
}

QCoro::Task<void> CrashlyticsService::recordError(const std::exception_ptr& error, QString stackTrace, bool fatal) {
    return recordError(CapturedError::from(error, std::move(stackTrace)), fatal);
}

void CrashlyticsService::recordUncaughtError(std::exception_ptr error, QString stackTrace) {
    QCoreApplication* application = QCoreApplication::instance();
    // With no application object there is no event loop to queue onto, so the error is dropped.
    if (!application) {
        return;
    }
    // The state and the network belong to the event loop's thread.
    QMetaObject::invokeMethod(
        application,
        [error = std::move(error), stackTrace = std::move(stackTrace)]() mutable {
            // mutable lets the captured stack trace be moved; fatal is passed as true.
            launch(recordError(error, std::move(stackTrace), true));
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> CrashlyticsService::recordUiError(QString details, QString stackTrace) {
    qWarning().noquote() << "UI error:" << details;
    CapturedError error;
    error.type = QStringLiteral("UiError");
    error.value = std::move(details);
    error.stackTrace = std::move(stackTrace);
    return recordError(std::move(error), true);
}

void CrashlyticsService::resetForTesting(std::shared_ptr<CrashReporter> replacement) {
    state().collectionEnabled = false;
    state().reporter = std::move(replacement);
}

}  // namespace app
