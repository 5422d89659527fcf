#pragma once

#include "core/services/CrashReporter.hpp"

#include <QList>
#include <QThread>

namespace app::testing {

/// Keeps every crash-report call instead of sending it. Install it with
/// CrashReportService::resetForTesting or CrashlyticsService::resetForTesting.
class RecordingCrashReporter final : public CrashReporter {
public:
    struct Report {
        /// Set for a message, empty for an exception.
        QString message;
        /// Set for an exception.
        std::optional<CapturedError> error;
        CrashTags tags;
        CrashContexts contexts;
        /// The thread the call came on.
        QThread* thread = nullptr;
    };

    QCoro::Task<void> captureMessage(QString message, CrashTags tags, CrashContexts contexts) override {
        reports.append(Report{std::move(message), std::nullopt, std::move(tags), std::move(contexts),
                              QThread::currentThread()});
        co_return;
    }
    QCoro::Task<void> captureException(CapturedError error, CrashTags tags, CrashContexts contexts) override {
        reports.append(Report{QString(), std::move(error), std::move(tags), std::move(contexts),
                              QThread::currentThread()});
        co_return;
    }

    QList<Report> reports;
};

}  // namespace app::testing
