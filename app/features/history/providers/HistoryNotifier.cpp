#include "features/history/providers/HistoryNotifier.hpp"

#include "core/async/Tasks.hpp"
#include "core/state/ProviderContainer.hpp"
#include "core/storage/PreferenceKeys.hpp"
#include "core/storage/PreferenceStore.hpp"
#include "core/util/Numbers.hpp"
#include "features/history/providers/HistoryProviders.hpp"

#include <QDebug>

#include <QPointer>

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
            qInfo().noquote() << QStringLiteral("Skipping unreadable history entry: ") + QString::fromUtf8(error.what());
        }
    }
    return items;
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
        return roundHalfAwayFromZero(sum / static_cast<double>(items.size()));
    })};

HistoryNotifier::HistoryNotifier(ProviderContainer& container) : m_container(container) {
    launch(loadHistory());
}

void HistoryNotifier::applyAdd(const CompressionHistoryItem& item) {
    QList<CompressionHistoryItem> next;
    next.reserve(state().size() + 1);
    next.append(item);
    next.append(state());
    setState(std::move(next));
    if (state().size() > kMaxEntries) {
        setState(state().first(kMaxEntries));
    }
}

QCoro::Task<void> HistoryNotifier::addItem(CompressionHistoryItem item) {
    if (!m_loaded.isOpen()) {
        m_changesBeforeLoad.push_back([item](HistoryNotifier& self) { self.applyAdd(item); });
    }
    applyAdd(item);
    co_await saveHistory();
}

QCoro::Task<void> HistoryNotifier::clearHistory() {
    if (!m_loaded.isOpen()) {
        m_changesBeforeLoad.push_back([](HistoryNotifier& self) { self.setState({}); });
    }
    setState({});
    co_await saveHistory();
}

QCoro::Task<void> HistoryNotifier::loaded() {
    co_await m_loaded.wait();
}

QCoro::Task<void> HistoryNotifier::loadHistory() {
    std::optional<QList<CompressionHistoryItem>> stored;
    const QPointer<HistoryNotifier> alive(this);
    try {
        PreferenceStore& store = m_container.get(preferenceStoreProvider);
        const std::optional<QString> text = co_await store.getString(preferenceKeys::kCompressionHistory);
        if (!alive) {
            co_return;
        }
        if (text) {
            stored = readStoredList(*text);
        }
    } catch (...) {
        // Unreadable as a whole: the list in memory stays as it is.
    }
    if (!alive) {
        co_return;  // the read failed because the store went with its container
    }
    if (stored) {
        setState(std::move(*stored));
        for (const Change& change : m_changesBeforeLoad) {
            change(*this);
        }
    }
    m_changesBeforeLoad.clear();
    m_loaded.open();
}

QCoro::Task<void> HistoryNotifier::saveHistory() {
    // Writing before the stored list was read would replace it with the few new entries.
    co_await m_loaded.wait();
    try {
        Json list = Json::array();
        for (const CompressionHistoryItem& item : state()) {
            list.push_back(item.toJson());
        }
        PreferenceStore& store = m_container.get(preferenceStoreProvider);
        co_await store.setString(preferenceKeys::kCompressionHistory, QString::fromStdString(list.dump()));
    } catch (...) {
        // Ignored: the list in memory keeps the change.
    }
}

}  // namespace app
