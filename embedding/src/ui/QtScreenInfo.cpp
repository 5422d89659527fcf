/*
 * Describes the attached screens and the pointer position for window placement, published as the
 * ScreenInfo plugin.
 */
#include "embedding/plugins/QtScreenInfo.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace embedding {

QList<DisplayInfo> QtScreenInfo::displays() const {
    QList<DisplayInfo> result;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Entries follow QGuiApplication::screens() order; only the screen equal to the primary
        // one is flagged, and none is when there is no primary.
        result.append({screen->name(), screen->geometry(), screen->availableGeometry(), screen == primary});
    }
    return result;
}

QPoint QtScreenInfo::cursorPosition() const {
    return QCursor::pos();
}

std::shared_ptr<QtScreenInfo> QtScreenInfo::registerWith(PluginRegistrar& registrar) {
    auto plugin = std::make_shared<QtScreenInfo>();
    registrar.publish<ScreenInfo>(plugin);
    return plugin;
}

}  // namespace embedding
