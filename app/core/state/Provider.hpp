#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace app {

class ProviderContainer;

/// Identity of a provider: its address is the key under which a container keeps what it
/// made, so providers are declared once, as objects with static storage.
class ProviderBase {
public:
    explicit ProviderBase(std::string name) : m_name(std::move(name)) {}
    ProviderBase(const ProviderBase&) = delete;
    ProviderBase& operator=(const ProviderBase&) = delete;

    const std::string& name() const { return m_name; }

private:
    std::string m_name;
};

/// Declares how a container makes one T on first use. T is usually a state holder, but
/// services without state (the preference store) are provided the same way.
template <typename T>
class Provider : public ProviderBase {
public:
    using Value = T;
    using Factory = std::function<std::unique_ptr<T>(ProviderContainer&)>;

    Provider(std::string name, Factory factory) : ProviderBase(std::move(name)), m_factory(std::move(factory)) {}

    const Factory& factory() const { return m_factory; }

private:
    Factory m_factory;
};

}  // namespace app
