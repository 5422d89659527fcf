/*
 * Draws the same noisy gradient on every call of a given size, then saves it in the requested
 * format.
 */
#include "support/TestImages.hpp"

#include <QDir>
#include <QFileInfo>
#include <QImage>

namespace app::testing {

QString writeTestImage(const QString& path, const char* format, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    quint32 grain = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Linear congruential step seeded with 12345; bits from 16 up give noise 0 to 15,
            // added to the red and green gradients and wrapped at 256.
            grain = grain * 1103515245u + 12345u;
            const int noise = static_cast<int>((grain >> 16) % 16);
            image.setPixel(x, y, qRgb((x * 255 / width + noise) % 256, (y * 255 / height + noise) % 256, (x + y) % 256));
        }
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, format)) {
        qFatal("cannot write the test image %s", qPrintable(path));
    }
    return path;
}

}  // namespace app::testing
