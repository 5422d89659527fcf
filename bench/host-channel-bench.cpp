// host-channel-bench: the host's compression channel on one large photo.
//   host-channel-bench prepare SOURCE OUT.jpg   SOURCE scaled and cropped to 4000 × 3000, as JPEG
//   host-channel-bench single INPUT FORMAT      one call: wall time, output size, peak memory
//   host-channel-bench parallel INPUT FORMAT N  N calls at once: wall time, peak memory, and
//                                               the longest gap between turns of the event loop
// Each measurement runs in a process of its own so that peak memory is that call's.
#include "CompressionHandler.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

int prepare(const char* source, const char* target) {
    QImageReader reader(QString::fromLocal8Bit(source));
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", source);
        return 1;
    }
    const QSize size(4000, 3000);
    image = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    image = image.copy((image.width() - size.width()) / 2, (image.height() - size.height()) / 2, size.width(),
                       size.height());
    return image.save(QString::fromLocal8Bit(target), "JPEG", 92) ? 0 : 1;
}

int run(const QString& input, const QString& format, int calls) {
    QTemporaryDir out;
    embedding::Messenger messenger;
    host::CompressionHandler handler;
    host::openCompressionChannel(messenger, handler);

    // A timer that wants to fire every 2 ms shows how long the main thread was away.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
    });

    int answered = 0;
    QByteArray lastReply;
    QElapsedTimer wall;
    wall.start();
    sinceTick.start();
    ticker.start(2);
    for (int i = 0; i < calls; ++i) {
        embedding::EncodableMap arguments{{"inputPath", input.toStdString()},
                                          {"outputPath", out.filePath(QString::number(i)).toStdString()},
                                          {"quality", 80},
                                          {"format", format.toStdString()}};
        messenger.send(host::CompressionHandler::kChannel, {"compress", std::move(arguments)},
                       [&](embedding::MethodReply reply) {
                           if (const std::string* text = reply.value().getIf<std::string>()) {
                               lastReply = QByteArray::fromStdString(*text);
                           }
                           if (++answered == calls) {
                               QCoreApplication::quit();
                           }
                       });
    }
    QCoreApplication::exec();
    const qint64 elapsed = wall.elapsed();
    const QJsonObject file =
        QJsonDocument::fromJson(lastReply).object().value("files").toArray().first().toObject();
    std::printf("%-5s calls=%d wall_ms=%lld output_bytes=%lld saved_percent=%lld peak_mb=%.0f longest_gap_ms=%lld\n",
                format.toUtf8().constData(), calls, static_cast<long long>(elapsed),
                static_cast<long long>(file.value("compressed_bytes").toInteger()),
                static_cast<long long>(file.value("saved_percent").toInteger()), peakMegabytes(),
                static_cast<long long>(longestGap));
    return file.isEmpty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "prepare") == 0) {
        return prepare(argv[2], argv[3]);
    }
    if (argc == 4 && std::strcmp(argv[1], "single") == 0) {
        return run(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), 1);
    }
    if (argc == 5 && std::strcmp(argv[1], "parallel") == 0) {
        return run(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
    }
    std::fprintf(stderr, "usage: host-channel-bench prepare SOURCE OUT.jpg | single INPUT FORMAT | "
                         "parallel INPUT FORMAT N\n");
    return 2;
}
