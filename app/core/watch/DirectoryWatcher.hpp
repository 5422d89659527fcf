#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

struct inotify_event;

namespace app {

class InotifyHub;

/// Reports changes in a folder and everything below it through inotify. All watchers of
/// the process share one descriptor, served by the event loop. Every sub-folder gets its
/// own watch, also those that appear later; the files already inside a new sub-folder are
/// reported as added. A sub-folder renamed inside the tree is followed under its new name;
/// one moved out is no longer watched. When the kernel drops events, the tree is walked
/// again and every file in it reported as added. A file counts as added only once it is
/// complete: created and then closed after writing, moved in, or linked in whole. Main
/// thread only.
class DirectoryWatcher : public QObject {
    Q_OBJECT
public:
    explicit DirectoryWatcher(QString path, QObject* parent = nullptr);
    ~DirectoryWatcher() override;

    const QString& path() const { return m_root; }

    /// Starts watching. Throws std::runtime_error with the reason when inotify cannot be
    /// set up or the folder cannot be watched.
    void start();

    /// The folders watched now (the folder itself and those below it).
    QStringList watchedFolders() const;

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
    friend class InotifyHub;

    void handleEvent(const inotify_event& event);
    // The events the hub lost: the tree is walked again.
    void handleOverflow();
    // A batch of events has been handled: folders moved away without arriving are gone.
    void settleMoves();
    void forgetMovedAway(const QList<uint32_t>& cookies);
    // Watches `folder` and the folders below it; with `reportFiles` the files found in
    // them are reported as added (they appeared before their folder's watch stood).
    void watchTree(const QString& folder, bool reportFiles);
    void unwatchTree(const QString& folder);
    void renameTree(const QString& from, const QString& to);
    void readEvents();

    QString m_root;
    InotifyHub* m_hub = nullptr;
    QHash<int, QString> m_folders;
    // Folders moved away in the batch being read, by the move's cookie.
    QHash<uint32_t, QString> m_movedAway;
    // Files created while watched and not opened yet: opened, they are being written;
    // never opened, they were linked in whole.
    QSet<QString> m_created;
    // Files opened after their creation and not yet closed after writing.
    QSet<QString> m_beingWritten;
};

}  // namespace app
