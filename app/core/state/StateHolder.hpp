#pragma once

#include "core/state/StateHolderBase.hpp"

#include <utility>

namespace app {

/// A holder of one immutable state value. Changes replace the whole value and notify;
/// a notifier subclass decides who may change it.
template <typename T>
class StateHolder : public StateHolderBase {
public:
    using State = T;

    const T& state() const { return m_state; }

protected:
    explicit StateHolder(T initial = T{}) : m_state(std::move(initial)) {}

    /// Replaces the state and notifies, also when the new value equals the old one.
    void setState(T next) {
        m_state = std::move(next);
        notifyChanged();
    }

private:
    T m_state;
};

/// A plain state value that anyone holding it may set; it notifies only on a real change.
template <typename T>
class StateValue final : public StateHolder<T> {
public:
    explicit StateValue(T initial = T{}) : StateHolder<T>(std::move(initial)) {}

    void setState(T next) {
        if (next == this->state()) {
            return;
        }
        StateHolder<T>::setState(std::move(next));
    }
};

}  // namespace app
