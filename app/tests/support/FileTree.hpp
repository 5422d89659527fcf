#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace app::testing {

/// A throw-away folder in which a test lays out the files it needs.
class FileTree {
public:
    FileTree();

    QString root() const { return m_dir.path(); }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }

    /// Writes a file of `size` bytes, making its folders; returns its full path.
    QString file(const QString& relative, qint64 size = 10) const;
    QString folder(const QString& relative) const;
    /// A symbolic link at `relative` pointing to `target` (a full path).
    QString link(const QString& relative, const QString& target) const;
    /// A file whose name is the raw bytes given (which need not be valid UTF-8).
    void rawNamedFile(const QString& folderRelative, const QByteArray& name, qint64 size = 10) const;

private:
    QTemporaryDir m_dir;
};

}  // namespace app::testing
