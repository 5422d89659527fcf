#pragma once

#include "features/watcher/screens/FolderSettingsDraft.hpp"

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace embedding {
class FilePicker;
}

namespace app {

class ElidedLabel;
class FolderFormatChip;
class ToggleSwitch;

/// "Folder Settings": edits one folder's overrides. It takes the folder as it was when it
/// opened and gives the record to store, or nothing when it was left without saving:
///
///     if (auto saved = co_await FolderSettingsDialog::edit(this, folder, picker)) {
///         notifier.updateFolderSettings(folder.id(), *saved);
///     }
///
/// Tests find the open dialog by objectName "folderSettingsDialog".
class FolderSettingsDialog : public QDialog {
    Q_OBJECT
public:
    FolderSettingsDialog(const WatchedFolder& folder, std::shared_ptr<embedding::FilePicker> picker,
                         QWidget* parent);

    static QCoro::Task<std::optional<WatchedFolder>> edit(QWidget* parent, WatchedFolder folder,
                                                          std::shared_ptr<embedding::FilePicker> picker);

    const FolderSettingsDraft& draft() const { return m_draft; }
    /// The record a save made; none until "Save Settings" was pressed.
    const std::optional<WatchedFolder>& savedFolder() const { return m_saved; }

private:
    void render(const FolderSettingsDraft& draft);
    QCoro::Task<void> pickOutputDirectory();
    void save();

    FolderSettingsDraft m_draft;
    std::optional<WatchedFolder> m_saved;
    std::shared_ptr<embedding::FilePicker> m_picker;

    QWidget* m_outputBox;
    QLabel* m_outputIcon;
    ElidedLabel* m_outputText;
    QToolButton* m_outputClear;
    QComboBox* m_presetMenu;
    ToggleSwitch* m_convertSwitch;
    QWidget* m_chipRow;
    std::vector<FolderFormatChip*> m_chips;
    QLabel* m_formatHint;
    QPushButton* m_cancel;
    QPushButton* m_save;
};

}  // namespace app
