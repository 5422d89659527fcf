/*
 * Forwards usage events to one shared AnalyticsClient, created on first need as a
 * MeasurementProtocolClient from the current service settings unless a test put another in its
 * place. initialize must succeed before any event goes out; until then logEvent returns without
 * calling the client. The named log methods only build an event name and its ordered parameters
 * and pass them to logEvent, which swallows every failure.
 */
#include "core/services/AnalyticsService.hpp"

#include "core/services/MeasurementProtocolClient.hpp"

namespace app {
namespace {

struct AnalyticsState {
    bool isInitialized = false;
    std::shared_ptr<AnalyticsClient> client;
};

AnalyticsState& state() {
    static AnalyticsState current;
    return current;
}

std::shared_ptr<AnalyticsClient> client() {
    auto& current = state();
    // After resetForTesting with null the next call makes a new real client from the settings in
    // force then.
    if (!current.client) {
        current.client = std::make_shared<MeasurementProtocolClient>(ServiceSettings::current());
    }
    return current.client;
}

}  // namespace

QCoro::Task<void> AnalyticsService::initialize(bool enabled) {
    try {
        // The local shared_ptr keeps this client alive across the await even if resetForTesting
        // replaces the state's client meanwhile.
        auto target = client();
        co_await target->setCollectionEnabled(enabled);
        // Set only when setCollectionEnabled completes without throwing; with enabled false the
        // flag still opens.
        state().isInitialized = true;
    } catch (...) {
        // Without the flag every later event of this launch is dropped.
    }
}

QCoro::Task<void> AnalyticsService::logEvent(QString name, AnalyticsParameters parameters) {
    // Checked before client(), so events logged before initialize never create a client.
    if (!state().isInitialized) {
        co_return;
    }
    try {
        auto target = client();
        co_await target->logEvent(std::move(name), std::move(parameters));
    } catch (...) {
        // Usage events are best effort; the caller never hears of a lost one.
    }
}

QCoro::Task<void> AnalyticsService::logAppOpen() {
    QString name = QStringLiteral("app_open");
    AnalyticsParameters none;
    co_await logEvent(std::move(name), std::move(none));
}

QCoro::Task<void> AnalyticsService::logImageCompression(int imageCount, QString preset, int quality) {
    AnalyticsParameters parameters;
    // Ints are widened to qint64, the integer alternative of AnalyticsValue.
    parameters.emplace_back(QStringLiteral("image_count"), qint64(imageCount));
    parameters.emplace_back(QStringLiteral("preset"), std::move(preset));
    parameters.emplace_back(QStringLiteral("quality"), qint64(quality));
    QString name = QStringLiteral("image_compression");
    co_await logEvent(std::move(name), std::move(parameters));
}

QCoro::Task<void> AnalyticsService::logImageCompressionFailed(QString stage, QString preset, int quality) {
    AnalyticsParameters parameters;
    parameters.emplace_back(QStringLiteral("stage"), std::move(stage));
    parameters.emplace_back(QStringLiteral("preset"), std::move(preset));
    parameters.emplace_back(QStringLiteral("quality"), qint64(quality));
    QString name = QStringLiteral("image_compression_failed");
    co_await logEvent(std::move(name), std::move(parameters));
}

QCoro::Task<void> AnalyticsService::logFeedbackSubmit(QString feedbackType) {
    AnalyticsParameters parameters;
    parameters.emplace_back(QStringLiteral("feedback_type"), std::move(feedbackType));
    QString name = QStringLiteral("feedback_submit");
    co_await logEvent(std::move(name), std::move(parameters));
}

bool AnalyticsService::isInitialized() {
    return state().isInitialized;
}

void AnalyticsService::resetForTesting(std::shared_ptr<AnalyticsClient> replacement) {
    // Later events are dropped until initialize succeeds again.
    state().isInitialized = false;
    state().client = std::move(replacement);
}

}  // namespace app
