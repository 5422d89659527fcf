#pragma once

#include "core/state/Provider.hpp"
#include "core/state/StateHolder.hpp"

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace app {

/// Keeps what the providers make: each made on first use and kept until the container
/// goes, then destroyed in reverse order of making. One per application; tests make
/// their own, and may replace a provider's factory before its first use.
///
///     // declared once, in a .cpp of the feature (extern in its header):
///     const Provider<StateValue<bool>> isBusyProvider{"isBusyProvider", stateValueFactory(false)};
///     const Provider<Derived<int>> doubledProvider{"doubledProvider",
///         derivedFactory<int>([](DerivedRef& ref) { return ref.watch(counterProvider) * 2; })};
///
///     container.get(isBusyProvider).setState(true);        // the holder itself
///     bool busy = container.read(isBusyProvider);           // a copy of its state
///     container.listen(isBusyProvider, widget, [](bool busy) { ... });  // while widget lives
class ProviderContainer {
public:
    ProviderContainer() = default;
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;
    ~ProviderContainer() {
        while (!m_order.empty()) {
            const ProviderBase* key = m_order.back();
            m_order.pop_back();
            m_objects.erase(key);
        }
    }

    /// The provider's object (a holder or a service), made now if it is the first use.
    template <typename T>
    T& get(const Provider<T>& provider) {
        if (const auto it = m_objects.find(&provider); it != m_objects.end()) {
            return *static_cast<T*>(it->second.get());
        }
        if (!m_creating.insert(&provider).second) {
            throw std::logic_error("provider depends on itself: " + provider.name());
        }
        std::unique_ptr<T> made;
        try {
            const auto overridden = m_overrides.find(&provider);
            made = overridden != m_overrides.end()
                       ? (*static_cast<const typename Provider<T>::Factory*>(overridden->second.get()))(*this)
                       : provider.factory()(*this);
        } catch (...) {
            m_creating.erase(&provider);
            throw;
        }
        m_creating.erase(&provider);
        if (!made) {
            throw std::logic_error("provider made nothing: " + provider.name());
        }
        T& object = *made;
        m_objects.emplace(&provider, std::shared_ptr<void>(std::move(made)));
        m_order.push_back(&provider);
        return object;
    }

    /// A copy of the holder's current state.
    template <typename T>
    typename T::State read(const Provider<T>& provider) {
        return get(provider).state();
    }

    /// Calls `onChange(state)` after every change of the holder, for as long as `context`
    /// lives (or until the connection is broken).
    template <typename T, typename Callback>
    QMetaObject::Connection listen(const Provider<T>& provider, QObject* context, Callback onChange) {
        T& holder = get(provider);
        return QObject::connect(&holder, &StateHolderBase::changed, context,
                                [&holder, onChange = std::move(onChange)]() { onChange(holder.state()); });
    }

    /// Whether the provider's object was made already.
    template <typename T>
    bool contains(const Provider<T>& provider) const {
        return m_objects.contains(&provider);
    }

    /// Makes the provider's object with `factory` instead of its own; only before first use.
    template <typename T>
    void overrideProvider(const Provider<T>& provider, typename Provider<T>::Factory factory) {
        if (m_objects.contains(&provider)) {
            throw std::logic_error("provider already in use: " + provider.name());
        }
        m_overrides[&provider] = std::make_shared<typename Provider<T>::Factory>(std::move(factory));
    }

private:
    std::unordered_map<const ProviderBase*, std::shared_ptr<void>> m_objects;
    std::vector<const ProviderBase*> m_order;
    std::unordered_map<const ProviderBase*, std::shared_ptr<const void>> m_overrides;
    std::unordered_set<const ProviderBase*> m_creating;
};

class DerivedRef;

/// A value computed from other providers, recomputed when one of them changes; it
/// notifies only when the result differs.
template <typename T>
class Derived final : public DerivedBase {
public:
    using State = T;
    using Compute = std::function<T(DerivedRef&)>;

    Derived(ProviderContainer& container, Compute compute);

    const T& state() const {
        if (isStale()) {
            const_cast<Derived*>(this)->recompute();
        }
        return *m_value;
    }

protected:
    void refresh() override {
        if (isStale()) {
            recompute();
        }
        if (m_published != m_value) {
            m_published = m_value;
            emit changed();
        }
        refreshDependents();
    }

private:
    void recompute();

    ProviderContainer& m_container;
    Compute m_compute;
    std::optional<T> m_value;
    std::optional<T> m_published;

    friend class DerivedRef;
};

/// What a derived value's computation uses to read other providers; every read also
/// subscribes the value to that provider's changes.
class DerivedRef {
public:
    template <typename H>
    typename H::State watch(const Provider<H>& provider) {
        H& holder = m_container.get(provider);
        m_subscribe(holder);
        return holder.state();
    }

    ProviderContainer& container() { return m_container; }

private:
    template <typename T>
    friend class Derived;

    DerivedRef(ProviderContainer& container, std::function<void(StateHolderBase&)> subscribe)
        : m_container(container), m_subscribe(std::move(subscribe)) {}

    ProviderContainer& m_container;
    std::function<void(StateHolderBase&)> m_subscribe;
};

template <typename T>
Derived<T>::Derived(ProviderContainer& container, Compute compute)
    : m_container(container), m_compute(std::move(compute)) {
    recompute();
    m_published = m_value;
}

template <typename T>
void Derived<T>::recompute() {
    DerivedRef ref(m_container, [this](StateHolderBase& source) { dependOn(source); });
    m_value = m_compute(ref);
    setStale(false);
}

/// A provider of a plain state value with an initial value.
template <typename T>
std::function<std::unique_ptr<StateValue<T>>(ProviderContainer&)> stateValueFactory(T initial) {
    return [initial = std::move(initial)](ProviderContainer&) { return std::make_unique<StateValue<T>>(initial); };
}

/// A provider of a derived value.
template <typename T>
std::function<std::unique_ptr<Derived<T>>(ProviderContainer&)> derivedFactory(
    std::function<T(DerivedRef&)> compute) {
    return [compute = std::move(compute)](ProviderContainer& container) {
        return std::make_unique<Derived<T>>(container, compute);
    };
}

}  // namespace app
