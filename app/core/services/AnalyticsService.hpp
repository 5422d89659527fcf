#pragma once

#include "core/services/AnalyticsClient.hpp"

#include <memory>

namespace app {

/// Usage events. Static state only: one flag that opens once `initialize` has succeeded,
/// and the client the events go to. No operation ever throws.
class AnalyticsService {
public:
    AnalyticsService() = delete;

    /// Sets collection to `enabled`; on success opens the flag, also when `enabled` is false.
    static QCoro::Task<void> initialize(bool enabled);
    /// Hands one event to the client once the flag is open; dropped silently before.
    static QCoro::Task<void> logEvent(QString name, AnalyticsParameters parameters);
    static QCoro::Task<void> logAppOpen();
    static QCoro::Task<void> logImageCompression(int imageCount, QString preset, int quality);
    /// `stage` is "engine_soft_failure" or "exception".
    static QCoro::Task<void> logImageCompressionFailed(QString stage, QString preset, int quality);
    /// `feedbackType` is the label of the kind of feedback ("Bug Report", …).
    static QCoro::Task<void> logFeedbackSubmit(QString feedbackType);
    /// The same for a feedback kind of the feedback feature, by its label.
    template <typename Type>
        requires requires(Type type) { feedbackTypeLabel(type); }
    static QCoro::Task<void> logFeedbackSubmit(Type feedbackType) {
        return logFeedbackSubmit(QString(feedbackTypeLabel(feedbackType)));
    }

    static bool isInitialized();

    /// Closes the flag and takes `client`, or, when null, a new real client made from the
    /// settings in force.
    static void resetForTesting(std::shared_ptr<AnalyticsClient> client = nullptr);
};

}  // namespace app
