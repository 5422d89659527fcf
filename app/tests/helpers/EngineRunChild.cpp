// A small application that starts one engine run and quits while it still runs, as the
// application does when the user quits during a compression. Arguments: the engine
// program, an input file, an output folder.
#include "core/async/Tasks.hpp"
#include "core/engine/EngineRunner.hpp"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4) {
        return 2;
    }
    app::EngineRunner::setEnginePathForTesting(arguments[1]);
    app::launch(app::EngineRunner::compress(arguments[2], arguments[3], 70, app::CompressionPreset::balanced,
                                            QStringLiteral("webp")));
    // Quit once the engine runs (it leaves its process id in FAKE_ENGINE_PID_FILE).
    const QString pidFile = qEnvironmentVariable("FAKE_ENGINE_PID_FILE");
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &application, [pidFile] {
        if (QFileInfo(pidFile).size() > 0) {
            QCoreApplication::quit();
        }
    });
    poll.start(10);
    return application.exec();
}
