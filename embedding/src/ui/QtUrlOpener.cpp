/*
 * Opens links and local paths with the desktop's default handlers, published as the UrlOpener
 * plugin.
 */
#include "embedding/plugins/QtUrlOpener.hpp"

#include <QDesktopServices>
#include <QFileInfo>
#include <QStandardPaths>

namespace embedding {

QCoro::Task<bool> QtUrlOpener::canLaunch(QUrl url) {
    // Lower-cased first, so a scheme written HTTPS counts as https.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || scheme.isEmpty()) {
        co_return false;
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto") ||
        scheme == QLatin1String("file")) {
        // QDesktopServices hands every link to xdg-open; without it nothing can be opened.
        co_return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
    }
    // Any other scheme is reported as not launchable, even where the desktop might open it.
    co_return false;
}

QCoro::Task<bool> QtUrlOpener::launch(QUrl url) {
    co_return QDesktopServices::openUrl(url);
}

QCoro::Task<bool> QtUrlOpener::openPath(QString path) {
    // A missing path gives false without asking the desktop to open anything.
    if (!QFileInfo::exists(path)) {
        co_return false;
    }
    co_return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

std::shared_ptr<QtUrlOpener> QtUrlOpener::registerWith(PluginRegistrar& registrar) {
    auto plugin = std::make_shared<QtUrlOpener>();
    registrar.publish<UrlOpener>(plugin);
    return plugin;
}

}  // namespace embedding
