/*
 * Keeps one process-wide crash reporter behind static calls. start builds it from options that a
 * configure callback fills, and the capture calls forward to it, or do nothing while none is set.
 */
#include "core/services/CrashReportService.hpp"

#include "core/services/EnvelopeCrashReporter.hpp"
#include "core/services/ServiceSettings.hpp"

#include <QDebug>

namespace app {
namespace {

// A function-local static shared by all the service's calls; null means the client is off.
std::shared_ptr<CrashReporter>& startedReporter() {
    static std::shared_ptr<CrashReporter> reporter;
    return reporter;
}

}  // namespace

void configureCrashReporting(CrashReportOptions& options) {
    const ServiceSettings& settings = ServiceSettings::current();
    options.dsn = settings.sentryDsn;
    options.sendDefaultPii = settings.sendDefaultPii;
    options.release = settings.applicationVersion;
}

void CrashReportService::start(const std::function<void(CrashReportOptions&)>& configure) {
    CrashReportOptions options;
    if (configure) {
        configure(options);
    }
    // Returns without touching the stored reporter, so a start with an empty address leaves an
    // earlier started client running.
    if (options.dsn.isEmpty()) {
        return;
    }
    std::optional<CrashReportDsn> dsn = CrashReportDsn::parse(options.dsn);
    if (!dsn) {
        qWarning().noquote() << "Crash reports stay off: not a project address:" << options.dsn;
        return;
    }
    startedReporter() = std::make_shared<EnvelopeCrashReporter>(std::move(*dsn), options.sendDefaultPii,
                                                                options.release);
}

bool CrashReportService::isStarted() {
    return startedReporter() != nullptr;
}

QCoro::Task<void> CrashReportService::captureMessage(QString message, CrashTags tags, CrashContexts contexts) {
    // The local copy of the shared pointer keeps the reporter alive across the await, even if
    // start or resetForTesting replaces it meanwhile.
    if (auto reporter = startedReporter()) {
        co_await reporter->captureMessage(std::move(message), std::move(tags), std::move(contexts));
    }
}

QCoro::Task<void> CrashReportService::captureException(CapturedError error, CrashTags tags, CrashContexts contexts) {
    if (auto reporter = startedReporter()) {
        co_await reporter->captureException(std::move(error), std::move(tags), std::move(contexts));
    }
}

QCoro::Task<void> CrashReportService::captureException(const std::exception_ptr& error, CrashTags tags,
                                                       CrashContexts contexts) {
    // Not a coroutine: it converts the exception with no stack trace and returns the other
    // overload's task.
    return captureException(CapturedError::from(error), std::move(tags), std::move(contexts));
}

void CrashReportService::resetForTesting(std::shared_ptr<CrashReporter> reporter) {
    startedReporter() = std::move(reporter);
}

}  // namespace app
