// How long an image dropped into a watched folder takes to appear compressed in its
// output sub-folder, with the watcher's real waits, one file at a time and then all at
// once.
//
//   watch-latency-bench [FOLDER_OF_IMAGES [FORMAT [png]]]
//
// Without a folder (or with "") it makes eight photo-sized JPEGs (1600 x 1067, gradients
// and grain), or PNGs when the third argument is "png".
#include "core/engine/EngineRunner.hpp"
#include "core/state/ProviderContainer.hpp"
#include "core/storage/PreferenceStore.hpp"
#include "features/settings/providers/SettingsProviders.hpp"
#include "features/watcher/providers/WatcherProviders.hpp"
#include "features/watcher/services/FolderWatcherService.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace app;

namespace {

// Serves the event loop until `done` holds (checked every 5 ms) or `limitMs` passed.
template <typename Done>
bool serveUntil(Done done, int limitMs = 120000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Past the limit the caller gets false and reports a timeout instead of hanging.
        if (clock.elapsed() > limitMs) {
            return false;
        }
        // Timers and file-system notifications of the watcher fire only while events are
        // delivered, so each 5 ms slice lets them run between checks.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Photo-like pictures: smooth gradients with grain, so the encoders have real work.
QString makeImages(const QString& folder, bool png) {
    QDir().mkpath(folder);
    // A fixed seed gives identical pictures on every run, so timings from different runs compare.
    QRandomGenerator random(7);
    for (int n = 0; n < 8; ++n) {
        QImage image(1600, 1067, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int grain = static_cast<int>(random.bounded(24));
                // Each channel gets 0 to 23 of grain and wraps at 256; red also shifts by 20 per
                // picture, e.g. picture 1 at x = 800 has red 800 * 255 / 1600 + 20 = 147 plus
                // grain.
                line[x] = qRgb((x * 255 / image.width() + grain + n * 20) % 256, (y * 255 / image.height() + grain) % 256,
                               ((x + y) * 255 / (image.width() + image.height()) + grain) % 256);
            }
        }
        if (png) {
            image.save(QStringLiteral("%1/photo-%2.png").arg(folder).arg(n), "PNG");
        } else {
            image.save(QStringLiteral("%1/photo-%2.jpg").arg(folder).arg(n), "JPEG", 92);
        }
    }
    return folder;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // Lives until main returns, so generated photos stay on disk for the whole run; unused when a
    // folder is given.
    QTemporaryDir made;
    // The watcher's console lines would drown the figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // An empty first argument counts as no folder, so a format can still be given with generated
    // images.
    const bool given = arguments.size() > 1 && !arguments[1].isEmpty();
    // arguments.value(3) is the third user argument (index 0 is the program) and is read only when
    // images are generated.
    const QDir source(given ? arguments[1] : makeImages(made.filePath("photos"), arguments.value(3) == QStringLiteral("png")));
    const QString format = arguments.size() > 2 ? arguments[2] : QStringLiteral("jpeg");
    QStringList images;
    // Name order makes the sequence of single drops the same on every run.
    for (const QString& name : source.entryList(QDir::Files, QDir::Name)) {
        if (FolderWatcherService::isImage(name)) {
            images.append(source.filePath(name));
        }
    }
    if (images.isEmpty()) {
        std::fprintf(stderr, "no images in %s\n", qPrintable(source.path()));
        return 1;
    }

    QTemporaryDir work;
    const QString watched = work.filePath("Drop");
    const QString output = work.filePath("out");
    // Staging sits under the same temporary folder, so the rename below moves a complete file into
    // the watched folder in one step and the copy's time stays outside the measurement.
    const QString staging = work.filePath("staging");
    QDir().mkpath(watched);
    QDir().mkpath(output);
    QDir().mkpath(staging);

    ProviderContainer container;
    const QString storePath = work.filePath("preferences.json");
    // The settings file goes into the temporary folder, so the user's own preferences are neither
    // read nor changed.
    container.overrideProvider(preferenceStoreProvider,
                               [storePath](ProviderContainer&) { return std::make_unique<PreferenceStore>(storePath); });
    SettingsNotifier& settings = container.get(settingsProvider);
    // Blocks until the settings have loaded, so the output folder and format are set on the loaded
    // state.
    QCoro::waitFor(settings.loaded());
    settings.setOutputFolder(output);
    settings.updateSettings(settings.state().copyWith({.targetFormats = QStringList{format}}));

    WatchedFoldersNotifier& watcher = container.get(watcherProvider);
    QCoro::waitFor(watcher.loaded());
    watcher.addFolder(watched);
    // The count of the first watched folder, the only one added.
    const auto processed = [&] { return container.read(watcherProvider).folders.at(0).processedFiles(); };

    // The output keeps the input's name only under "auto"; look for any file of the stem.
    const auto appeared = [&](const QString& name) {
        const QString stem = QFileInfo(name).completeBaseName();
        // Outputs land in a sub-folder named after the watched folder; "photo-1.jpg" is sought as
        // "photo-1.*", so any target extension matches.
        return !QDir(output + "/Drop").entryList({stem + ".*"}, QDir::Files).isEmpty();
    };

    std::vector<double> one;
    for (const QString& image : images) {
        const QString name = QFileInfo(image).fileName();
        QFile::copy(image, staging + "/" + name);
        // Taken before the rename, so only this drop can raise the count.
        const int before = processed();
        QElapsedTimer clock;
        clock.start();
        QFile::rename(staging + "/" + name, watched + "/" + name);
        // Both an output file and a higher count are required, each drop allowed up to 120 s.
        if (!serveUntil([&] { return appeared(name) && processed() > before; })) {
            std::fprintf(stderr, "timed out waiting for %s\n", qPrintable(name));
            return 1;
        }
        // nsecsElapsed divided by 1e6 gives milliseconds with fractions.
        one.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }

    // All at once, under new names.
    for (const QString& image : images) {
        // All copies are made first, so the batch timing starts only when every file is ready to
        // move.
        QFile::copy(image, staging + "/batch-" + QFileInfo(image).fileName());
    }
    const int before = processed();
    QElapsedTimer clock;
    clock.start();
    for (const QString& image : images) {
        const QString name = "batch-" + QFileInfo(image).fileName();
        QFile::rename(staging + "/" + name, watched + "/" + name);
    }
    // Only the count is checked here; the "batch-" prefix keeps these outputs from matching
    // earlier stems.
    if (!serveUntil([&] { return processed() >= before + static_cast<int>(images.size()); })) {
        std::fprintf(stderr, "timed out waiting for the batch\n");
        return 1;
    }
    const double batchMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;

    // Sorted, front is the minimum, back the maximum and one[size / 2] the median, e.g. index 4 of
    // 8, the upper middle value.
    std::sort(one.begin(), one.end());
    std::printf("watched-folder latency, format %s, %zu images (waits: 500 ms + 500 ms)\n", qPrintable(format),
                one.size());
    // one is never empty here: images is non-empty and every drop either adds a time or returns.
    std::printf("  one at a time: min %.0f ms, median %.0f ms, max %.0f ms\n", one.front(), one[one.size() / 2],
                one.back());
    std::printf("  all %zu at once: last done after %.0f ms\n", static_cast<std::size_t>(images.size()), batchMs);
    return 0;
}
