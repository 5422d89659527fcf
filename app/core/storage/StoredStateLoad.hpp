#pragma once

#include "core/async/Latch.hpp"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace app {

/// How a state holder whose value lives in the preference store gets it: the stored value
/// is read once, in the background, while the holder already serves a fresh value. Changes
/// made before that read has finished are kept and replayed on the value as read, so that
/// neither the stored value nor the early change is lost. Writes wait for the read: one
/// before it would replace what is stored with the little that is in memory. Nothing
/// touches the holder after it is gone. Main thread only; a member of its holder.
///
///     StoredStateLoad<AppSettings> m_load{*this};
///     void change(Change c) { setState(m_load.change(state(), std::move(c))); launch(save()); }
///     QCoro::Task<void> load() {
///         auto read = [this]() -> QCoro::Task<std::optional<AppSettings>> { ... };
///         auto settle = [this](AppSettings value) { setState(std::move(value)); };
///         co_await m_load.run(std::move(read), std::move(settle));
///     }
///     QCoro::Task<void> save() { co_await m_load.afterLoad(); ...write state()... }
template <typename Value>
class StoredStateLoad {
public:
    using Change = std::function<Value(const Value&)>;
    /// Reads the stored value; nullopt when nothing usable is stored. Must not touch its
    /// holder after an await once the holder is gone (it may answer anything then).
    using Read = std::function<QCoro::Task<std::optional<Value>>()>;
    /// Takes the value as read with the early changes replayed on it.
    using Settle = std::function<void(Value)>;

    explicit StoredStateLoad(QObject& owner) : m_owner(&owner) {}

    StoredStateLoad(const StoredStateLoad&) = delete;
    StoredStateLoad& operator=(const StoredStateLoad&) = delete;

    bool isLoaded() const { return m_loaded.isOpen(); }

    /// Completes once the read is done (or found nothing usable) and its value settled.
    QCoro::Task<void> loaded() { co_await m_loaded.wait(); }

    /// Waits for the read; writes start from here.
    auto afterLoad() { return m_loaded.wait(); }

    /// `change` applied to `current`; while the read runs it is also kept for the replay.
    Value change(const Value& current, Change change) {
        if (!m_loaded.isOpen()) {
            m_changesBeforeLoad.push_back(change);
        }
        return change(current);
    }

    /// The one read. A read that fails counts as nothing stored: the value in memory stays.
    /// Completes with false when the holder went meanwhile (then nothing was settled).
    QCoro::Task<bool> run(Read read, Settle settle) {
        const QPointer<QObject> alive(m_owner);
        std::optional<Value> stored;
        try {
            QCoro::Task<std::optional<Value>> reading = read();
            stored = co_await std::move(reading);
        } catch (...) {
            stored.reset();
        }
        if (!alive) {
            co_return false;  // a read may also fail because the store went with the holder
        }
        if (stored) {
            Value next = std::move(*stored);
            for (const Change& change : m_changesBeforeLoad) {
                next = change(next);
            }
            settle(std::move(next));
        }
        m_changesBeforeLoad.clear();
        m_loaded.open();
        co_return true;
    }

private:
    QObject* m_owner;
    Latch m_loaded;
    std::vector<Change> m_changesBeforeLoad;
};

}  // namespace app
