/*
 * Splits the stored JSON texts into parsed folders and texts that failed, and joins them back for
 * writing, so a failed entry survives the next save untouched.
 */
#include "features/watcher/models/StoredWatchedFolders.hpp"

#include "core/async/UncaughtErrors.hpp"

#include <QDebug>

#include <exception>

namespace app {

StoredWatchedFolders StoredWatchedFolders::read(const QStringList& texts) {
    StoredWatchedFolders stored;
    for (const QString& text : texts) {
        try {
            // Any std::exception from parsing or from WatchedFolder::fromJson sends the raw text
            // to `unreadable`.
            stored.folders.append(WatchedFolder::fromJson(nlohmann::ordered_json::parse(text.toStdString())));
        } catch (const std::exception&) {
            qInfo().noquote() << QStringLiteral("⚠️ Skipping unreadable watched folder: ") +
                                     describeError(std::current_exception());
            stored.unreadable.append(text);
        }
    }
    return stored;
}

QStringList StoredWatchedFolders::texts(const QList<WatchedFolder>& current) const {
    QStringList result;
    result.reserve(current.size() + unreadable.size());
    for (const WatchedFolder& folder : current) {
        result.append(QString::fromStdString(folder.toJson().dump()));
    }
    // The unreadable texts follow the current folders in their original order, unchanged.
    result.append(unreadable);
    return result;
}

}  // namespace app
