#pragma once

#include <QObject>

#include <vector>

namespace app {

class DerivedBase;

/// What every state holder has in common: the change signal, and the derived values that
/// watch it. Derived values are brought up to date in two steps (first all of them are
/// marked stale, then they recompute), so a listener never sees one total new and another
/// still old.
class StateHolderBase : public QObject {
    Q_OBJECT
public:
    ~StateHolderBase() override;

signals:
    /// The state was replaced.
    void changed();

protected:
    StateHolderBase() = default;

    /// Emits changed() and updates the derived values that watch this holder.
    void notifyChanged();

    void invalidateDependents();
    void refreshDependents();

private:
    friend class DerivedBase;

    std::vector<DerivedBase*> m_dependents;
};

/// Untyped part of a derived value: the holders it watches and its staleness.
class DerivedBase : public StateHolderBase {
    Q_OBJECT
public:
    ~DerivedBase() override;

protected:
    DerivedBase() = default;

    /// Records that this value is computed from `source` (once per source).
    void dependOn(StateHolderBase& source);

    bool isStale() const { return m_stale; }
    void setStale(bool stale) { m_stale = stale; }

    /// Recomputes when stale and emits changed() when the value differs from the last one
    /// published.
    virtual void refresh() = 0;

private:
    friend class StateHolderBase;

    std::vector<StateHolderBase*> m_sources;
    bool m_stale = true;
};

}  // namespace app
