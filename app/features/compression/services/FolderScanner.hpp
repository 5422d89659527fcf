#pragma once

#include "features/compression/models/ImageItem.hpp"

#include <QList>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <vector>

namespace app {

/// The blocking part of queueing paths; safe to run on a worker thread.
namespace folderScanner {

/// Every regular file below `folder`, in listing order, links not followed; the whole
/// listing is made before anything else. A listing failure prints "Error scanning dir: "
/// with the reason and yields nothing.
std::vector<std::filesystem::path> listFiles(const QString& folder);

/// File items for the image files among `files`, in their order. A size that cannot be
/// read (the file vanished) prints "Error scanning dir: " and ends with the items made so
/// far. A name that is not valid UTF-8 is skipped with a line of its own.
QList<ImageItem> makeItems(const std::vector<std::filesystem::path>& files);

/// listFiles, then makeItems.
QList<ImageItem> scan(const QString& folder);

/// The items that queueing `paths` would add before the duplicate test, in the order of
/// `paths`: for a folder (links followed) one folder item when its scan finds images, for a
/// file with an accepted extension one file item; anything else is skipped. Throws
/// std::runtime_error when the size of a file given directly cannot be read.
QList<ImageItem> examine(const QStringList& paths);

}  // namespace folderScanner
}  // namespace app
