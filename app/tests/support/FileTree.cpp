/*
 * Lays out test files inside one temporary folder owned by a QTemporaryDir, so everything goes
 * away with the FileTree. Each helper resolves a relative path against that folder and creates
 * missing parent folders. Any failure stops the whole program with qFatal instead of returning an
 * error.
 */
#include "support/FileTree.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace app::testing {

FileTree::FileTree() {
    if (!m_dir.isValid()) {
        qFatal("cannot create a temporary folder");
    }
}

QString FileTree::file(const QString& relative, qint64 size) const {
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).path());
    QFile f(full);
    // The file holds size copies of 'x'; a short write counts as a failure, so with size 10
    // exactly 10 bytes must be written.
    if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(size, 'x')) != size) {
        qFatal("cannot write %s", qPrintable(full));
    }
    return full;
}

QString FileTree::folder(const QString& relative) const {
    const QString full = path(relative);
    QDir().mkpath(full);
    return full;
}

QString FileTree::link(const QString& relative, const QString& target) const {
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).path());
    if (!QFile::link(target, full)) {
        qFatal("cannot link %s", qPrintable(full));
    }
    return full;
}

void FileTree::rawNamedFile(const QString& folderRelative, const QByteArray& name, qint64 size) const {
    // POSIX open and write take the name as raw bytes; only the folder part goes through the
    // file-name encoding.
    const QByteArray full = QFile::encodeName(folder(folderRelative)) + '/' + name;
    const int fd = ::open(full.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        qFatal("cannot create a raw-named file");
    }
    const QByteArray bytes(size, 'x');
    const bool written = ::write(fd, bytes.constData(), static_cast<size_t>(size)) == size;
    ::close(fd);
    if (!written) {
        qFatal("cannot write a raw-named file");
    }
}

}  // namespace app::testing
