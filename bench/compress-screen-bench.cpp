// The Compress screen with a dropped folder of many small images: how long until the list
// shows them, the longest time the event loop is kept from its work while the previews
// load and the list is scrolled through, and the resident memory with every row queued.
//
//   compress-screen-bench [COUNT (5000)] [FOLDER: made with COUNT images when absent]
//
// Runs on any Qt platform (offscreen for CI: QT_QPA_PLATFORM=offscreen).
#include "core/state/ProviderContainer.hpp"
#include "core/storage/PreferenceStore.hpp"
#include "features/compression/providers/CompressionProviders.hpp"
#include "features/compression/screens/MainScreen.hpp"
#include "features/compression/screens/QueueListModel.hpp"
#include "features/compression/screens/QueueListView.hpp"
#include "shared/platform/PlatformProviders.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/thumbnails/ThumbnailCache.hpp"

#include <embedding/plugins/QtDropTarget.hpp>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <ctime>
#include <memory>

using namespace app;

namespace {

double ms(qint64 ns) {
    return static_cast<double>(ns) / 1e6;
}

// Processor time of the calling thread.
qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM").
long statusKb(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(static_cast<qsizetype>(qstrlen(key)) + 1).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

// Photo-like images of a few kinds, 320 × 240 so that previews are real decodes.
void makeFolder(const QString& folder, int count) {
    QDir().mkpath(folder);
    const char* formats[] = {"PNG", "JPEG", "WEBP"};
    const char* extensions[] = {"png", "jpg", "webp"};
    for (int i = 0; i < count; ++i) {
        QImage image(320, 240, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 320, 240);
        gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 160, 230));
        gradient.setColorAt(1, QColor::fromHsv((i * 71 + 120) % 360, 200, 120));
        painter.fillRect(image.rect(), gradient);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPoint(40 + i % 240, 120), 30, 30);
        painter.end();
        const int kind = i % 3;
        image.save(QStringLiteral("%1/img%2.%3").arg(folder).arg(i, 5, 10, QChar('0')).arg(extensions[kind]),
                   formats[kind], 80);
    }
}

// A coroutine of its own: GCC 12 mishandles coroutine lambdas called in place.
QCoro::Task<void> addAll(ProviderContainer& container, QStringList paths, bool* done) {
    co_await container.get(imageListProvider).addImages(std::move(paths));
    *done = true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    AppTheme::apply(application);
    const QStringList arguments = application.arguments();
    const int count = arguments.size() > 1 ? arguments[1].toInt() : 5000;
    QTemporaryDir work;
    QString folder = arguments.size() > 2 ? arguments[2] : work.filePath(QStringLiteral("drop"));
    if (!QDir(folder).exists()) {
        std::printf("making %d images in %s\n", count, qPrintable(folder));
        makeFolder(folder, count);
    }
    folder = QDir(folder).absolutePath();
    const long rssBeforeKb = statusKb("VmRSS:");

    ProviderContainer container;
    const QString storePath = work.filePath(QStringLiteral("preferences.json"));
    container.overrideProvider(preferenceStoreProvider,
                               [storePath](ProviderContainer&) { return std::make_unique<PreferenceStore>(storePath); });
    overridePlugin(container, dropTargetProvider, std::make_shared<embedding::QtDropTarget>());
    // The tour is not what is measured.
    QCoro::waitFor(container.get(preferenceStoreProvider).setBool(QStringLiteral("hasSeenMainTutorial"), true));

    MainScreen screen(container);
    screen.resize(1200, 800);
    screen.show();
    QListView* list = screen.queueList()->list();
    const QueueListModel& model = screen.queueList()->model();
    application.processEvents();

    // A 1 ms timer: the longest gap between its ticks is the longest time the loop was
    // kept from its work.
    QElapsedTimer tick;
    // On a loaded machine most of a long gap can be time the thread waited for a core; the
    // thread's own processor time between two ticks is the work that kept the loop.
    qint64 longestGapNs = 0;
    qint64 longestBusyNs = 0;
    qint64 tickCpuNs = threadCpuNs();
    bool measuring = false;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 cpuNs = threadCpuNs();
        if (measuring) {
            longestGapNs = std::max(longestGapNs, tick.nsecsElapsed());
            longestBusyNs = std::max(longestBusyNs, cpuNs - tickCpuNs);
        }
        tick.restart();
        tickCpuNs = cpuNs;
    });

    // Time until the first frame that shows the rows.
    QElapsedTimer clock;
    qint64 shownNs = -1;
    struct PaintWatch : QObject {
        std::function<void()> onPaint;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && onPaint) {
                onPaint();
            }
            return false;
        }
    } watch;
    watch.onPaint = [&] {
        if (shownNs < 0 && model.rowCount() >= 1) {
            shownNs = clock.nsecsElapsed();
        }
    };
    list->viewport()->installEventFilter(&watch);
    clock.start();
    tick.start();
    probe.start();
    measuring = true;
    bool added = false;
    QCoro::Task<void> adding = addAll(container, {folder}, &added);
    while (shownNs < 0 || !added) {
        application.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (clock.elapsed() > 60000) {
            std::fprintf(stderr, "the list never showed\n");
            return 1;
        }
    }
    const qint64 folderShownNs = shownNs;
    const qint64 addGapNs = longestGapNs;
    const qint64 addBusyNs = longestBusyNs;
    const auto queue = container.read(imageListProvider);
    const int files = queue.isEmpty() ? 0 : static_cast<int>(queue.first().children().size());

    // The folder is one entry: to load many previews, queue the files one by one too, as
    // a drop of the files themselves would.
    QStringList paths;
    for (const ImageItem& child : queue.first().children()) {
        paths.append(child.path());
    }
    container.get(imageListProvider).clearAll();
    application.processEvents();
    longestGapNs = 0;
    longestBusyNs = 0;
    clock.restart();
    shownNs = -1;
    added = false;
    QCoro::Task<void> addingFiles = addAll(container, paths, &added);
    while (shownNs < 0 || !added || model.rowCount() < paths.size()) {
        application.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (clock.elapsed() > 120000) {
            std::fprintf(stderr, "the rows never showed\n");
            return 1;
        }
    }
    const qint64 rowsShownNs = shownNs;
    const qint64 rowsGapNs = longestGapNs;
    const qint64 rowsBusyNs = longestBusyNs;

    // Scroll through the whole list a page every 16 ms while the previews come in.
    ThumbnailCache& cache = container.get(thumbnailCacheProvider);
    longestGapNs = 0;
    longestBusyNs = 0;
    clock.restart();
    QScrollBar* bar = list->verticalScrollBar();
    QTimer scroller;
    scroller.setInterval(16);
    QObject::connect(&scroller, &QTimer::timeout, [&] { bar->setValue(bar->value() + bar->pageStep()); });
    scroller.start();
    while (bar->value() < bar->maximum() || cache.pendingCount() > 0) {
        application.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (clock.elapsed() > 300000) {
            std::fprintf(stderr, "scrolling never ended\n");
            return 1;
        }
    }
    scroller.stop();
    const qint64 scrollNs = clock.nsecsElapsed();
    const qint64 scrollGapNs = longestGapNs;
    const qint64 scrollBusyNs = longestBusyNs;
    measuring = false;

    std::printf("folder entry: %d files, shown after %.1f ms (longest event-loop gap %.1f ms, busy %.1f ms)\n", files,
                ms(folderShownNs), ms(addGapNs), ms(addBusyNs));
    std::printf("%lld file rows: shown after %.1f ms (longest event-loop gap while adding %.1f ms, busy %.1f ms)\n",
                static_cast<long long>(model.rowCount()), ms(rowsShownNs), ms(rowsGapNs), ms(rowsBusyNs));
    std::printf("scrolled through with previews loading: %.1f ms, longest event-loop gap %.1f ms, busy %.1f ms\n",
                ms(scrollNs), ms(scrollGapNs), ms(scrollBusyNs));
    std::printf("resident memory: %.1f MB before, %.1f MB now, %.1f MB peak\n", rssBeforeKb / 1024.0,
                statusKb("VmRSS:") / 1024.0, statusKb("VmHWM:") / 1024.0);
    return 0;
}
