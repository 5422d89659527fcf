/*
 * Holds the history list as notifier state and stores it as one JSON array text under a single
 * preference key. Construction launches the background read through m_load. addItem and
 * clearHistory pass their edits through m_load.change so that an edit made before the read
 * finishes applies to the list as read. saveHistory waits for the load before writing the whole
 * current list. Three derived providers watch historyProvider and recompute from the full list on
 * each change.
 */
#include "features/history/providers/HistoryNotifier.hpp"

#include "core/async/Tasks.hpp"
#include "core/state/ProviderContainer.hpp"
#include "core/storage/PreferenceKeys.hpp"
#include "core/storage/PreferenceStore.hpp"
#include "core/util/Numbers.hpp"
#include "features/history/providers/HistoryProviders.hpp"

#include <QDebug>

namespace app {
namespace {

using Json = nlohmann::ordered_json;

// The readable entries of a stored list, in stored order; an entry that cannot be read is
// skipped with a line, so one bad entry does not cost the others. Throws when the text is
// not a JSON array.
QList<CompressionHistoryItem> readStoredList(const QString& text) {
    const Json json = Json::parse(text.toStdString());
    if (!json.is_array()) {
        throw std::invalid_argument("stored history is not a JSON array");
    }
    QList<CompressionHistoryItem> items;
    items.reserve(static_cast<qsizetype>(json.size()));
    for (const Json& element : json) {
        try {
            items.append(CompressionHistoryItem::fromJson(element));
        } catch (const std::exception& error) {
            // The error text from fromJson names the key at fault, so the log line says which
            // field made the entry unreadable.
            qInfo().noquote() << QStringLiteral("Skipping unreadable history entry: ") + QString::fromUtf8(error.what());
        }
    }
    return items;
}

// Builds a new list with item in front; neither input is changed, and the result can exceed
// kMaxEntries until the caller trims it.
QList<CompressionHistoryItem> withNewest(const QList<CompressionHistoryItem>& entries,
                                         const CompressionHistoryItem& item) {
    QList<CompressionHistoryItem> next;
    next.reserve(entries.size() + 1);
    next.append(item);
    next.append(entries);
    return next;
}

}  // namespace

const Provider<HistoryNotifier> historyProvider{
    "historyProvider", [](ProviderContainer& container) { return std::make_unique<HistoryNotifier>(container); }};

const Provider<Derived<int>> totalCompressionsStat{
    "totalCompressionsStat",
    derivedFactory<int>([](DerivedRef& ref) { return static_cast<int>(ref.watch(historyProvider).size()); })};

const Provider<Derived<qint64>> totalSpaceSavedStat{
    "totalSpaceSavedStat", derivedFactory<qint64>([](DerivedRef& ref) {
        qint64 total = 0;
        for (const CompressionHistoryItem& item : ref.watch(historyProvider)) {
            // A grown file has compressedSize above originalSize and lowers the total; for
            // example, 1000 to 1200 bytes adds -200.
            total += item.originalSize - item.compressedSize;
        }
        return total;
    })};

const Provider<Derived<int>> averageSavingsPercent{
    "averageSavingsPercent", derivedFactory<int>([](DerivedRef& ref) {
        const QList<CompressionHistoryItem> items = ref.watch(historyProvider);
        if (items.isEmpty()) {
            return 0;
        }
        double sum = 0;
        for (const CompressionHistoryItem& item : items) {
            sum += item.savedPercent;
        }
        // Averages the stored percentages, not bytes: entries of 10 and 25 give 17.5, which rounds
        // to 18.
        return roundHalfAwayFromZero(sum / static_cast<double>(items.size()));
    })};

HistoryNotifier::HistoryNotifier(ProviderContainer& container) : m_container(container) {
    launch(loadHistory());
}

QCoro::Task<void> HistoryNotifier::addItem(CompressionHistoryItem item) {
    // The edit is a function of a list rather than a finished result, which lets m_load.change
    // apply it to whichever list the load leaves in place.
    auto add = [item](const Entries& entries) {
        Entries next = withNewest(entries, item);
        // Trims the tail. With 100 entries held, adding one gives 101, and the oldest entry is
        // dropped.
        if (next.size() > kMaxEntries) {
            next = next.first(kMaxEntries);
        }
        return next;
    };
    const Entries before = state();
    const Entries next = m_load.change(before, std::move(add));
    // Only a full list needs the extra step; below 100 entries nothing is cut, and a single
    // setState is enough.
    if (before.size() >= kMaxEntries) {
        setState(withNewest(before, item));  // listeners see the longer list, then the cut one
    }
    setState(next);
    // The task completes only after the write has finished or its failure has been swallowed.
    co_await saveHistory();
}

QCoro::Task<void> HistoryNotifier::clearHistory() {
    setState(m_load.change(state(), [](const Entries&) { return Entries{}; }));
    co_await saveHistory();
}

QCoro::Task<void> HistoryNotifier::loaded() {
    co_await m_load.loaded();
}

QCoro::Task<void> HistoryNotifier::loadHistory() {
    auto read = [this]() -> QCoro::Task<std::optional<Entries>> {
        PreferenceStore& store = m_container.get(preferenceStoreProvider);
        const std::optional<QString> text = co_await store.getString(preferenceKeys::kCompressionHistory);
        // No stored text is not an error; the read completes with none.
        if (!text) {
            co_return std::nullopt;
        }
        // Unreadable as a whole throws: the list in memory stays as it is.
        co_return readStoredList(*text);
    };
    auto settle = [this](Entries stored) { setState(std::move(stored)); };
    co_await m_load.run(std::move(read), std::move(settle));
}

QCoro::Task<void> HistoryNotifier::saveHistory() {
    // Waiting for the load keeps an early save from overwriting the stored list with an in-memory
    // list that was built before the stored one was read.
    co_await m_load.afterLoad();
    try {
        Json list = Json::array();
        for (const CompressionHistoryItem& item : state()) {
            list.push_back(item.toJson());
        }
        PreferenceStore& store = m_container.get(preferenceStoreProvider);
        // The whole list is rewritten on every save as one JSON array text.
        co_await store.setString(preferenceKeys::kCompressionHistory, QString::fromStdString(list.dump()));
    } catch (...) {
        // Ignored: the list in memory keeps the change.
    }
}

}  // namespace app
