/*
 * Pure helpers that turn stored settings into what the settings screen shows: quality to slider
 * position and back, the badge text, the fixed preset card texts, and the folder line with its
 * reset rule.
 */
#include "features/settings/screens/SettingsTexts.hpp"

#include <algorithm>

namespace app::settingstexts {

int sliderPositionForQuality(int quality) {
    const int clamped = std::clamp(quality, kSliderMinimumQuality, kSliderMaximumQuality);
    // Adding half a step before the integer division rounds to the nearest step, halves up: 74
    // gives (44 + 5) / 10 = 4, which is 70, and 75 gives 5, which is 80.
    return (clamped - kSliderMinimumQuality + kSliderStep / 2) / kSliderStep;
}

int qualityForSliderPosition(int position) {
    return kSliderMinimumQuality + std::clamp(position, 0, kSliderPositions - 1) * kSliderStep;
}

QString qualityBadge(int quality) {
    return QStringLiteral("%1%").arg(quality);
}

const QList<PresetCardText>& presetCards() {
    static const QList<PresetCardText> cards{
        {CompressionPreset::web, QStringLiteral("Web"), QStringLiteral("Optimized for web use - smaller file sizes")},
        {CompressionPreset::balanced, QStringLiteral("Balanced"), QStringLiteral("Good balance between quality and size")},
        {CompressionPreset::max, QStringLiteral("Maximum"), QStringLiteral("Maximum compression - smallest files")},
    };
    return cards;
}

QString outputFolderText(const QString& outputFolder) {
    return outputFolder.isEmpty() ? QStringLiteral("Default (Pictures/Sablefin/Output)") : outputFolder;
}

bool showsResetButton(const QString& outputFolder) {
    return !outputFolder.isEmpty();
}

}  // namespace app::settingstexts
