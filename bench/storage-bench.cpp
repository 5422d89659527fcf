// The preference store under the load a session puts on it: 300 history additions (a
// long compression run) and a drag of the quality slider over its whole range, one step
// per millisecond. Prints the wall time until every write was acknowledged and the
// longest time the event loop went without serving a 1 ms timer.
//
//   storage-bench [FOLDER for the preference file; default a temporary folder]
#include "core/async/Tasks.hpp"
#include "core/state/ProviderContainer.hpp"
#include "core/storage/PreferenceStore.hpp"
#include "features/history/providers/HistoryProviders.hpp"
#include "features/settings/providers/SettingsProviders.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace app;
using namespace std::chrono_literals;

namespace {

// The longest gap between two ticks of a 1 ms timer while it runs.
class GapMeter {
public:
    GapMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.nsecsElapsed());
            m_clock.restart();
        });
        m_clock.start();
        m_timer.start(1);
    }
    double longestMs() const { return static_cast<double>(m_longest) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

QCoro::Task<void> session(ProviderContainer& container, int& acknowledged) {
    co_await container.get(settingsProvider).loaded();
    co_await container.get(historyProvider).loaded();
    HistoryNotifier& history = container.get(historyProvider);
    SettingsNotifier& settings = container.get(settingsProvider);
    for (int i = 0; i < 300; ++i) {
        CompressionHistoryItem item;
        item.fileName = QStringLiteral("photo-%1.webp").arg(i);
        item.filePath = QStringLiteral("/tmp/out/photo-%1.webp").arg(i);
        item.originalSize = 4'000'000;
        item.compressedSize = 900'000;
        item.savedPercent = 77;
        item.preset = QStringLiteral("balanced");
        item.quality = 80;
        launch([](HistoryNotifier& notifier, CompressionHistoryItem entry, int& count) -> QCoro::Task<void> {
            co_await notifier.addItem(std::move(entry));
            ++count;
        }(history, std::move(item), acknowledged));
        if (i % 3 == 0) {
            co_await QCoro::sleepFor(1ms);
        }
    }
    for (int quality = 1; quality <= 100; ++quality) {
        settings.setQuality(quality);
        co_await QCoro::sleepFor(1ms);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const QString file = folder + QStringLiteral("/Sablefin/preferences.json");

    double longest = 0;
    double wall = 0;
    int acknowledged = 0;
    {
        ProviderContainer container;
        container.overrideProvider(preferenceStoreProvider,
                                   [file](ProviderContainer&) { return std::make_unique<PreferenceStore>(file); });
        QElapsedTimer clock;
        clock.start();
        GapMeter meter;
        QEventLoop loop;
        launch([](ProviderContainer& c, int& count, QEventLoop& done) -> QCoro::Task<void> {
            co_await session(c, count);
            // Until the last history write and the last slider value are on disk.
            while (count < 300) {
                co_await QCoro::sleepFor(1ms);
            }
            co_await c.get(preferenceStoreProvider).getString(QStringLiteral("app_settings"));
            done.quit();
        }(container, acknowledged, loop));
        loop.exec();
        wall = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        longest = meter.longestMs();
    }
    std::printf("300 history additions + 100 slider steps: %d acknowledged, %.2f s, longest event-loop gap %.1f ms\n",
                acknowledged, wall, longest);
    return 0;
}
