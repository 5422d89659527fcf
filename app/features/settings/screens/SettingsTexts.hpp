#pragma once

#include "features/settings/models/CompressionPreset.hpp"

#include <QList>
#include <QString>

namespace app {

/// What the settings screen derives from the settings record; pure.
namespace settingstexts {

inline constexpr int kSliderMinimumQuality = 30;
inline constexpr int kSliderMaximumQuality = 80;
inline constexpr int kSliderStep = 10;
/// The slider's positions: 0 is 30 %, 5 is 80 %.
inline constexpr int kSliderPositions = (kSliderMaximumQuality - kSliderMinimumQuality) / kSliderStep + 1;

/// The slider position that shows a stored quality: the nearest of 30, 40, …, 80, so an
/// older record's 85 sits at the right end and 20 at the left (halves go up: 75 → 80).
int sliderPositionForQuality(int quality);
/// The quality a slider position stands for.
int qualityForSliderPosition(int position);

/// "70%".
QString qualityBadge(int quality);

struct PresetCardText {
    CompressionPreset preset;
    QString title;
    QString description;
};
/// The three cards in their order: web, balanced, max.
const QList<PresetCardText>& presetCards();

/// The stored folder, or "Default (Pictures/Sablefin/Output)" for the empty text.
QString outputFolderText(const QString& outputFolder);
/// "Reset" is offered only for a folder of the user's own.
bool showsResetButton(const QString& outputFolder);

}  // namespace settingstexts
}  // namespace app
