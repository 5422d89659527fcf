#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace app {

/// Reports changes in a folder and everything below it through inotify, on one
/// descriptor served by the event loop. Every sub-folder gets its own watch, also those
/// that appear later; the files already inside a new sub-folder are reported as added.
/// A file counts as added only once it is complete: created and then closed after
/// writing, moved in, or linked in whole. Main thread only.
class DirectoryWatcher : public QObject {
    Q_OBJECT
public:
    explicit DirectoryWatcher(QString path, QObject* parent = nullptr);
    ~DirectoryWatcher() override;

    const QString& path() const { return m_root; }

    /// Starts watching. Throws std::runtime_error with the reason when inotify cannot be
    /// set up or the folder cannot be watched.
    void start();

signals:
    /// A file (or sub-folder) that appeared below the folder.
    void added(const QString& path);
    /// A file that was written again.
    void modified(const QString& path);
    void removed(const QString& path);
    /// Something went wrong on the way (events lost, a sub-folder that cannot be watched);
    /// watching goes on.
    void error(const QString& message);

private:
    void readEvents();
    // Watches `folder` and the folders below it; with `reportFiles` the files found in
    // them are reported as added (they appeared before their folder's watch stood).
    void watchTree(const QString& folder, bool reportFiles);

    QString m_root;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QHash<int, QString> m_folders;
    // Files created while watched and not opened yet: opened, they are being written;
    // never opened, they were linked in whole.
    QSet<QString> m_created;
    // Files opened after their creation and not yet closed after writing.
    QSet<QString> m_beingWritten;
};

}  // namespace app
