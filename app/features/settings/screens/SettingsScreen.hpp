#pragma once

#include "features/settings/models/AppSettings.hpp"

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;

namespace app {

class FolderPathLabel;
class PresetCard;
class ProviderContainer;
class ToggleSwitch;

/// The Settings entry's screen: quality, preset, output folder and the analytics switch,
/// each change handed at once to the settings holder, and the way to the About page.
class SettingsScreen final : public QWidget {
    Q_OBJECT

public:
    explicit SettingsScreen(ProviderContainer& container, QWidget* parent = nullptr);

    void render(const AppSettings& settings);

private:
    QWidget* buildQualityCard(QWidget* parent);
    QWidget* buildPresetCards(QWidget* parent);
    QWidget* buildOutputFolderCard(QWidget* parent);
    QWidget* buildPrivacyCard(QWidget* parent);
    QWidget* buildAboutCard(QWidget* parent);
    void pickOutputFolder();
    void openAbout();
    void updateValueLabel();

    ProviderContainer& m_container;
    QLabel* m_qualityBadge = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_valueLabel = nullptr;
    QList<PresetCard*> m_presetCards;
    FolderPathLabel* m_folderPath = nullptr;
    QPushButton* m_reset = nullptr;
    ToggleSwitch* m_analytics = nullptr;
    int m_storedQuality = 0;
};

}  // namespace app
