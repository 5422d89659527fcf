#pragma once

#include "core/services/AnalyticsClient.hpp"

#include <QList>

#include <optional>

namespace app::testing {

/// Keeps every event instead of sending it. Install it with AnalyticsService::resetForTesting,
/// then open the service with AnalyticsService::initialize.
class RecordingAnalyticsClient final : public AnalyticsClient {
public:
    struct Event {
        QString name;
        AnalyticsParameters parameters;
    };

    QCoro::Task<void> setCollectionEnabled(bool enabled) override {
        collectionEnabled = enabled;
        co_return;
    }
    QCoro::Task<void> logEvent(QString name, AnalyticsParameters parameters) override {
        events.append(Event{std::move(name), std::move(parameters)});
        co_return;
    }

    std::optional<bool> collectionEnabled;
    QList<Event> events;
};

}  // namespace app::testing
