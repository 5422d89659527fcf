#pragma once

#include "features/feedback/models/FeedbackSubmission.hpp"
#include "features/feedback/services/SupabaseClient.hpp"

#include <stdexcept>

namespace app {

/// Raised by `SupabaseService::client` before a client is held.
class SupabaseNotInitializedException : public std::runtime_error {
public:
    SupabaseNotInitializedException() : std::runtime_error("Supabase not initialized. Call initialize() first.") {}
};

/// The backend client, taken once per launch, and the insert of feedback rows.
class SupabaseService {
public:
    SupabaseService() = delete;

    /// Takes a client for the build's backend address and key unless one is held. Errors
    /// (an invalid address, a missing key) reach the caller and no client is held.
    static QCoro::Task<void> initialize();

    /// The held client; throws SupabaseNotInitializedException when none is held.
    static SupabaseClient& client();

    /// Inserts the row into `feedback`: true when the backend stored it, false on any
    /// failure (no client, network, refusal). Nothing is retried or kept.
    static QCoro::Task<bool> submitFeedback(FeedbackSubmission submission);

    /// Drops the held client.
    static void resetForTesting();
};

}  // namespace app
