/*
 * Links each holder with the derived values computed from it, in both directions. Each destructor
 * removes itself from the other side, so neither keeps a dangling pointer. A change marks all
 * dependents stale, recursively, before any of them recomputes; only then does it emit and
 * refresh.
 */
#include "core/state/StateHolderBase.hpp"

#include <algorithm>

namespace app {

StateHolderBase::~StateHolderBase() {
    for (DerivedBase* dependent : m_dependents) {
        std::erase(dependent->m_sources, this);
    }
}

void StateHolderBase::notifyChanged() {
    invalidateDependents();
    emit changed();
    refreshDependents();
}

void StateHolderBase::invalidateDependents() {
    for (DerivedBase* dependent : m_dependents) {
        dependent->setStale(true);
        dependent->invalidateDependents();
    }
}

void StateHolderBase::refreshDependents() {
    // A copy: a recomputation may start watching another holder.
    const auto dependents = m_dependents;
    for (DerivedBase* dependent : dependents) {
        dependent->refresh();
    }
}

DerivedBase::~DerivedBase() {
    for (StateHolderBase* source : m_sources) {
        std::erase(source->m_dependents, this);
    }
}

void DerivedBase::dependOn(StateHolderBase& source) {
    // A second read of the same source adds no link, so one change of a source refreshes the value
    // once.
    if (std::ranges::find(m_sources, &source) != m_sources.end()) {
        return;
    }
    m_sources.push_back(&source);
    source.m_dependents.push_back(this);
}

}  // namespace app
