/*
 * Turns folder and file paths into image items in two steps. listFiles walks a folder tree and
 * collects regular files that are not links. makeItems then keeps the files with an image
 * extension and reads each size, and scan chains the two. examine sorts arbitrary paths into one
 * folder item per folder that holds images, or one file item per image file.
 */
#include "features/compression/services/FolderScanner.hpp"

#include "core/util/FilePaths.hpp"

#include <QDebug>
#include <QFile>

#include <system_error>

namespace app::folderScanner {
namespace {

namespace fs = std::filesystem;

// Logs the failing path in the local file-name encoding, together with the system's reason text.
void printScanError(const fs::path& where, const std::error_code& error) {
    qInfo().noquote() << QStringLiteral("Error scanning dir: %1: %2")
                             .arg(QFile::decodeName(QByteArray::fromStdString(where.native())),
                                  QString::fromStdString(error.message()));
}

}  // namespace

std::vector<fs::path> listFiles(const QString& folder) {
    const fs::path root = toFsPath(folder);
    std::vector<fs::path> files;
    std::error_code error;
    // With directory_options::none, linked folders are not entered, and a folder that cannot be
    // read sets error, which ends the loop.
    fs::recursive_directory_iterator it(root, fs::directory_options::none, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code kindError;
        // The entry itself, not what a link points to: links are skipped.
        if (!it->is_symlink(kindError) && it->is_regular_file(kindError)) {
            files.push_back(it->path());
        }
    }
    // A failure at any point discards the files gathered so far, so a partial tree is never
    // returned.
    if (error) {
        printScanError(root, error);
        return {};
    }
    return files;
}

QList<ImageItem> makeItems(const std::vector<fs::path>& files) {
    QList<ImageItem> items;
    for (const fs::path& file : files) {
        const std::optional<QString> path = fromFsPath(file);
        if (!path) {
            // Its name has no text form, so nothing later could open it again.
            qInfo().noquote() << QStringLiteral("Skipping a file whose name is not valid UTF-8: ") +
                                     QFile::decodeName(QByteArray::fromStdString(file.native()));
            continue;
        }
        if (!hasImageExtension(*path)) {
            continue;
        }
        std::error_code error;
        const auto size = fs::file_size(file, error);
        // Unlike a listing failure, a size failure keeps the items made before it and drops the
        // rest of the list.
        if (error) {
            printScanError(file, error);
            return items;
        }
        // The display name is the text after the last slash, e.g. "/photos/a/cat.png" gives
        // "cat.png".
        items.append(ImageItem(*path, path->section(QLatin1Char('/'), -1), static_cast<qint64>(size)));
    }
    return items;
}

QList<ImageItem> scan(const QString& folder) {
    return makeItems(listFiles(folder));
}

QList<ImageItem> examine(const QStringList& paths) {
    QList<ImageItem> items;
    for (const QString& path : paths) {
        std::error_code error;
        const fs::file_status status = fs::status(toFsPath(path), error);  // follows links
        // A path whose status cannot be read, such as one that no longer exists, is skipped
        // without a message.
        if (error) {
            continue;
        }
        if (fs::is_directory(status)) {
            QList<ImageItem> found = scan(path);
            // A folder whose scan finds no images adds no item at all.
            if (!found.isEmpty()) {
                items.append(ImageItem::fromFolder(path, std::move(found)));
            }
        } else if (fs::is_regular_file(status) && hasImageExtension(path)) {
            items.append(ImageItem::fromFile(path));
        }
    }
    return items;
}

}  // namespace app::folderScanner
