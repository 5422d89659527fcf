#pragma once

#include "features/watcher/models/WatchedFoldersState.hpp"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace app {

class ProviderContainer;
class ToggleSwitch;
class WatchedFolderRow;
class WatchedFoldersNotifier;

/// The watched folders of sidebar entry 1. Its first showing in a run creates the
/// watcher's holder (unless start-up did already); it shows the holder's state and hands
/// every change to it.
class WatchFoldersScreen : public QWidget {
    Q_OBJECT
public:
    WatchFoldersScreen(ProviderContainer& container, QWidget* parent = nullptr);

private:
    void render(const WatchedFoldersState& state);
    QCoro::Task<void> addFolder();
    QCoro::Task<void> showSettingsDialog(WatchedFolder folder);

    ProviderContainer& m_container;
    WatchedFoldersNotifier& m_notifier;

    ToggleSwitch* m_autoStart;
    QStackedWidget* m_folderArea;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    std::vector<WatchedFolderRow*> m_rowWidgets;
    QPushButton* m_add;
};

}  // namespace app
