#pragma once

#include "core/state/StateHolder.hpp"
#include "core/storage/StoredStateLoad.hpp"
#include "features/history/models/CompressionHistoryItem.hpp"

#include <QList>

#include <qcoro/qcorotask.h>


namespace app {

class ProviderContainer;

/// Owns the history: the last 100 output files, newest first. Reads the stored list in
/// the background; entries added or a clearing made before that read has finished apply
/// to the list as read. Failed reads and writes leave the list in memory as it is.
class HistoryNotifier final : public StateHolder<QList<CompressionHistoryItem>> {
public:
    static constexpr qsizetype kMaxEntries = 100;

    explicit HistoryNotifier(ProviderContainer& container);

    /// Puts the entry first (the oldest beyond 100 drop out) and completes once the list
    /// has been written.
    QCoro::Task<void> addItem(CompressionHistoryItem item);
    /// Empties the list and completes once that has been written.
    QCoro::Task<void> clearHistory();

    /// Completes once the stored list has been read (or found missing or unreadable).
    QCoro::Task<void> loaded();
    bool isLoaded() const { return m_load.isLoaded(); }

private:
    using Entries = QList<CompressionHistoryItem>;

    QCoro::Task<void> loadHistory();
    QCoro::Task<void> saveHistory();

    ProviderContainer& m_container;
    StoredStateLoad<Entries> m_load{*this};
};

}  // namespace app
