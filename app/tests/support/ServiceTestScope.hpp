#pragma once

#include "core/services/ServiceSettings.hpp"
#include "support/HttpRequestCounter.hpp"

namespace app::testing {

/// Settings for the services in a test: everything off (empty), running version 1.4.0,
/// and a transfer time-out of one second, so that a silent server fails a test fast
/// instead of hanging it.
ServiceSettings servicesOff();

/// Puts `settings` in force, routes every service request through a counting manager and
/// resets the state of all services; on destruction resets them again and puts back the
/// settings that were in force before (also those a test put in force meanwhile go).
class ServiceTestScope {
public:
    explicit ServiceTestScope(ServiceSettings settings = servicesOff());
    ~ServiceTestScope();
    ServiceTestScope(const ServiceTestScope&) = delete;
    ServiceTestScope& operator=(const ServiceTestScope&) = delete;

    /// Every request any service made since the scope began.
    const HttpRequestCounter& network() const { return m_network; }

private:
    ServiceSettings m_previous;
    HttpRequestCounter m_network;
};

}  // namespace app::testing
