#pragma once

#include "features/watcher/models/WatchedFolder.hpp"

#include <QFrame>

class QLabel;
class QProgressBar;
class QToolButton;
class QWidget;

namespace app {

class ElidedLabel;
class ToggleSwitch;

/// One watched folder: its path and settings line, its counters while it works, and the
/// settings, on/off and remove controls. It shows a folder and reports the user's wishes.
class WatchedFolderRow : public QFrame {
    Q_OBJECT
public:
    explicit WatchedFolderRow(QWidget* parent = nullptr);

    void render(const WatchedFolder& folder);
    const WatchedFolder* folder() const { return m_folder ? &*m_folder : nullptr; }

signals:
    void settingsRequested(const app::WatchedFolder& folder);
    void toggleRequested(const QString& id);
    void removeRequested(const QString& id);

private:
    std::optional<WatchedFolder> m_folder;
    QLabel* m_icon;
    ElidedLabel* m_path;
    QLabel* m_summary;
    QWidget* m_progressRow;
    QProgressBar* m_progress;
    QLabel* m_progressText;
    QToolButton* m_settings;
    ToggleSwitch* m_switch;
    QToolButton* m_remove;
};

}  // namespace app
