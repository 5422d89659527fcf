/*
 * Delivers pending events, then grabs the widget into a PNG under the screenshot folder, creating
 * the folder first; it returns the path even when saving failed, after only a warning.
 */
#include "screens/support/Screenshots.hpp"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace app::testing {

QString saveScreenshot(QWidget* widget, const QString& name) {
    QApplication::processEvents();
    const QString folder = screenshotFolder();
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    const QPixmap pixmap = widget->grab();
    if (!pixmap.save(path)) {
        qWarning("could not write %s", qPrintable(path));
    }
    return path;
}

}  // namespace app::testing
