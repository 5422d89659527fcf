#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <utility>
#include <variant>
#include <vector>

namespace app {

/// A parameter value of a usage event: an integer or a text.
using AnalyticsValue = std::variant<qint64, QString>;
/// The parameters of one event, in the order they are sent.
using AnalyticsParameters = std::vector<std::pair<QString, AnalyticsValue>>;

/// Where usage events go. The real one posts them to the analytics service; tests put a
/// recording one in its place.
class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;

    /// Switches collection on or off; while off, events are dropped here.
    virtual QCoro::Task<void> setCollectionEnabled(bool enabled) = 0;
    /// Hands one event over; may throw when it cannot be delivered.
    virtual QCoro::Task<void> logEvent(QString name, AnalyticsParameters parameters) = 0;
};

}  // namespace app
