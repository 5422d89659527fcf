/*
 * Keeps one backend client for the process in a function-local static shared pointer. initialize
 * builds it once from the current service settings, client hands it out or throws, submitFeedback
 * inserts a feedback row through it and turns any failure into false, and resetForTesting drops it
 * so a later initialize builds a new one.
 */
#include "features/feedback/services/SupabaseService.hpp"

#include "core/services/ServiceSettings.hpp"

#include <memory>

namespace app {
namespace {

std::shared_ptr<SupabaseClient>& heldClient() {
    static std::shared_ptr<SupabaseClient> client;
    return client;
}

}  // namespace

QCoro::Task<void> SupabaseService::initialize() {
    if (heldClient()) {
        co_return;
    }
    const ServiceSettings& settings = ServiceSettings::current();
    heldClient() = std::make_shared<SupabaseClient>(settings.supabaseUrl, settings.supabaseAnonKey);
}

SupabaseClient& SupabaseService::client() {
    if (!heldClient()) {
        throw SupabaseNotInitializedException();
    }
    return *heldClient();
}

QCoro::Task<bool> SupabaseService::submitFeedback(FeedbackSubmission submission) {
    try {
        // Called only for its throw: with no client held, the exception lands in the catch and the
        // result is false.
        client();
        // The copy keeps the client alive while the insert runs.
        std::shared_ptr<SupabaseClient> held = heldClient();
        QString table = QStringLiteral("feedback");
        nlohmann::ordered_json row = submission.toJson();
        co_await held->insert(std::move(table), std::move(row));
        co_return true;
    } catch (...) {
        co_return false;
    }
}

void SupabaseService::resetForTesting() {
    heldClient().reset();
}

}  // namespace app
