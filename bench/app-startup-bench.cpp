// Start-up of the application in a window, as a user starts it: the time from the process's
// start (as the kernel recorded it) to the first painted frame of the splash, and the
// resident memory once the main layout shows. Prints one line per figure; run it a few
// times (bench/app-startup-bench.sh does) and read the median.
#include "entry/AppEntry.hpp"
#include "features/navigation/screens/MainAppLayout.hpp"

#include <embedding/AppView.hpp>
#include <embedding/Application.hpp>
#include <embedding/plugins/QtDropTarget.hpp>
#include <embedding/plugins/QtFilePicker.hpp>
#include <embedding/plugins/QtKeyValueStore.hpp>
#include <embedding/plugins/QtPackageInfo.hpp>
#include <embedding/plugins/QtScreenInfo.hpp>
#include <embedding/plugins/QtUrlOpener.hpp>
#include <embedding/plugins/QtWindowManager.hpp>

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <ctime>
#include <unistd.h>

#include <cstdio>
#include <optional>

namespace {

// Milliseconds since boot at which this process started.
double processStartMs() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray line = stat.readAll();
    // Field 22 (starttime) counts after the closing parenthesis of the command name.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.value(19).toDouble() * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

double nowSinceBootMs() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

class FirstFrames : public QObject {
public:
    std::optional<double> splashPainted;
    std::optional<long> mainResidentKb;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (!splashPainted && watched->objectName() == QLatin1String("splashScreen")) {
                splashPainted = nowSinceBootMs();
            }
            if (!mainResidentKb && qobject_cast<app::MainAppLayout*>(watched)) {
                // After this paint: the layout has drawn once.
                QTimer::singleShot(0, qApp, [this] {
                    mainResidentKb = residentKb();
                    QCoreApplication::quit();
                });
                mainResidentKb = 0;
            }
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const double started = processStartMs();
    const double mainEntered = nowSinceBootMs();
    // A store of its own, as a later start (splash, then the main layout).
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QDir().mkpath(home.filePath(QStringLiteral("Sablefin")));
    QFile preferences(home.filePath(QStringLiteral("Sablefin/preferences.json")));
    if (!preferences.open(QIODevice::WriteOnly) || preferences.write(R"({"hasSeenOnboarding":true})") < 0) {
        return 1;
    }
    preferences.close();

    embedding::Application application(argc, argv);
    const double applicationMade = nowSinceBootMs();
    FirstFrames frames;
    application.installEventFilter(&frames);

    auto* view = new embedding::AppView(&sablefinAppMain);
    embedding::PluginRegistry& registry = view->pluginRegistry();
    embedding::QtDropTarget::registerWith(registry.registrarForPlugin(embedding::QtDropTarget::kKey));
    embedding::QtFilePicker::registerWith(registry.registrarForPlugin(embedding::QtFilePicker::kKey));
    embedding::QtPackageInfo::registerWith(registry.registrarForPlugin(embedding::QtPackageInfo::kKey));
    auto screens = embedding::QtScreenInfo::registerWith(registry.registrarForPlugin(embedding::QtScreenInfo::kKey));
    embedding::QtKeyValueStore::registerWith(registry.registrarForPlugin(embedding::QtKeyValueStore::kKey));
    embedding::QtUrlOpener::registerWith(registry.registrarForPlugin(embedding::QtUrlOpener::kKey));
    embedding::QtWindowManager::registerWith(registry.registrarForPlugin(embedding::QtWindowManager::kKey), view, screens);

    QTimer::singleShot(20000, &application, [] {
        std::fprintf(stderr, "the main layout did not show within 20 s\n");
        QCoreApplication::exit(2);
    });
    const int status = application.exec();
    if (status != 0 || !frames.splashPainted) {
        return status ? status : 3;
    }
    std::printf("main_entered_ms %.1f\n", mainEntered - started);
    std::printf("application_made_ms %.1f\n", applicationMade - started);
    std::printf("first_splash_frame_ms %.1f\n", *frames.splashPainted - started);
    std::printf("resident_main_layout_mb %.1f\n", double(*frames.mainResidentKb) / 1024.0);
    delete view;
    return 0;
}
