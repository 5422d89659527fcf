// A queue run of one folder through the app's service, end to end, against the engine's
// own folder runs on the same files (one per format the app runs), with the longest time
// the event loop was kept from its work during the app's run.
//
//   app-queue-bench FOLDER [QUALITY] [PRESET] [FORMATS, comma-separated; default auto]
#include "core/engine/EngineRunner.hpp"
#include "core/state/ProviderContainer.hpp"
#include "core/storage/PreferenceStore.hpp"
#include "features/compression/providers/CompressionProviders.hpp"
#include "features/compression/providers/CompressionRunProviders.hpp"
#include "features/history/providers/HistoryProviders.hpp"
#include "features/settings/providers/SettingsProviders.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <memory>

using namespace app;

namespace {

// Converts the clock's elapsed nanoseconds to seconds, so 2,500,000,000 ns reads as 2.5. The clock
// must already be started.
double seconds(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: app-queue-bench FOLDER [QUALITY] [PRESET] [FORMATS]\n");
        return 2;
    }
    // The path is made absolute because the same folder is both listed for the app's queue and
    // passed to the engine process.
    const QString folder = QDir(arguments[1]).absolutePath();
    // A quality argument that is not a number becomes 0 through toInt, while a missing one becomes
    // 70.
    const int quality = arguments.size() > 2 ? arguments[2].toInt() : 70;
    const QString presetText = arguments.size() > 3 ? arguments[3] : QStringLiteral("balanced");
    // A preset name that presetFromName does not know falls back to balanced.
    const CompressionPreset preset = presetFromName(presetText).value_or(CompressionPreset::balanced);
    // SkipEmptyParts drops empty pieces, so "webp,,avif," gives two formats.
    const QStringList targetFormats =
        arguments.size() > 4 ? arguments[4].split(',', Qt::SkipEmptyParts) : QStringList{QStringLiteral("auto")};

    // The temporary folder holds the app's output, the preference file and every engine output,
    // and all of it is removed when the program ends.
    QTemporaryDir work;
    const QString appOut = work.filePath("app-out");
    QDir().mkpath(appOut);

    ProviderContainer container;
    const QString storePath = work.filePath("preferences.json");
    // The preference store is built on a file inside the temporary folder, so the settings written
    // below go to that file.
    container.overrideProvider(preferenceStoreProvider,
                               [storePath](ProviderContainer&) { return std::make_unique<PreferenceStore>(storePath); });
    SettingsNotifier& settings = container.get(settingsProvider);
    // Both loads are awaited before any setter runs, so the setters act on the loaded state.
    QCoro::waitFor(settings.loaded());
    QCoro::waitFor(container.get(historyProvider).loaded());
    settings.setQuality(quality);
    settings.setPreset(preset);
    settings.setOutputFolder(appOut);
    AppSettings chosen = settings.state();
    // The state is read after the three setters, so the copy keeps quality, preset and output
    // folder and changes only the target formats.
    settings.updateSettings(chosen.copyWith({.targetFormats = targetFormats}));

    QStringList files;
    // QDir::Files lists plain files sorted by name, leaving out subfolders.
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        files.append(QDir(folder).filePath(name));
    }
    QCoro::waitFor(container.get(imageListProvider).addImages(files));
    const auto queued = container.read(imageListProvider);

    // A 1 ms timer: the longest gap between its ticks is the longest time the loop was
    // kept from its work (its own 1 ms included).
    QElapsedTimer tick;
    // The value is reset by nothing but the probe, so it holds the longest gap seen since the
    // probe started.
    qint64 longestGapNs = 0;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&]() {
        longestGapNs = std::max(longestGapNs, tick.nsecsElapsed());
        tick.restart();
    });

    // The clock starts only now, so the setup and the queueing above are not counted in the app's
    // time.
    QElapsedTimer clock;
    clock.start();
    tick.start();
    probe.start();
    QCoro::waitFor(container.get(compressImagesProvider).compressQueue());
    probe.stop();
    const double appSeconds = seconds(clock);

    int processes = 0;
    int completed = 0;
    int failed = 0;
    QStringList formatsRun;
    for (const ImageItem& item : container.read(imageListProvider)) {
        // The extension is the text after the last dot, lowered: "a.b.JPG" gives "jpg".
        const auto extension = item.name().section('.', -1).toLower();
        // Each completed item adds one process per format it maps to. An item mapped to webp and
        // avif adds 2.
        const QStringList formats = CompressionService::formatsFor(extension, settings.state().targetFormats());
        if (item.status() == CompressionStatus::completed) {
            ++completed;
            processes += formats.size();
        } else {
            ++failed;
            std::fprintf(stderr, "failed: %s: %s\n", qPrintable(item.name()), qPrintable(item.errorMessage().value_or("")));
        }
        // Formats are collected from every item, failed ones included, without duplicates and in
        // first-seen order.
        for (const QString& format : formats) {
            if (!formatsRun.contains(format)) {
                formatsRun.append(format);
            }
        }
    }

    // The engine's own folder run, once per format the app ran.
    double engineSeconds = 0;
    // Each distinct format gets one engine run over the whole folder, and the run times are added
    // together.
    for (const QString& format : formatsRun) {
        const QString engineOut = work.filePath("engine-out-" + format);
        QProcess engine;
        // The engine's error output goes straight to this program's error output.
        engine.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer engineClock;
        engineClock.start();
        engine.start(EngineRunner::enginePath(),
                     {"compress", "--input", folder, "--output", engineOut, "--quality", QString::number(quality),
                      "--preset", presetName(preset), "--format", format});
        engine.waitForFinished(-1);
        const double took = seconds(engineClock);
        engineSeconds += took;
        std::printf("engine folder run --format %-5s %8.2f s (exit %d)\n", qPrintable(format), took, engine.exitCode());
    }

    const int count = static_cast<int>(files.size());
    std::printf("files %d, completed %d, failed %d, engine processes of the app run %d\n", count, completed, failed,
                processes);
    std::printf("app queue run          %8.2f s\n", appSeconds);
    std::printf("engine folder runs     %8.2f s (%d processes)\n", engineSeconds, static_cast<int>(formatsRun.size()));
    // Overhead is the app's time beyond the engine's, spread over the files. For example, 12.0 s
    // against 10.0 s over 100 files gives 20.0 ms. Zero files print 0 rather than dividing by
    // zero.
    std::printf("app overhead per file  %8.1f ms\n", count ? (appSeconds - engineSeconds) * 1000 / count : 0.0);
    std::printf("longest event-loop gap %8.1f ms\n", static_cast<double>(longestGapNs) / 1e6);
    // The exit status is 1 when any queued item did not complete.
    return failed == 0 ? 0 : 1;
}
