/*
 * Maps each compression preset to its stored name and back, and builds a preset's text form from
 * that same name.
 */
#include "core/engine/CompressionPreset.hpp"

namespace app {

QString presetName(CompressionPreset preset) {
    switch (preset) {
    case CompressionPreset::web:
        return QStringLiteral("web");
    case CompressionPreset::balanced:
        return QStringLiteral("balanced");
    case CompressionPreset::max:
        return QStringLiteral("max");
    }
    // Reached only for a value outside the three enumerators, such as one cast from a bad stored
    // number.
    return QStringLiteral("balanced");
}

std::optional<CompressionPreset> presetFromName(const QString& name) {
    for (const auto preset : {CompressionPreset::web, CompressionPreset::balanced, CompressionPreset::max}) {
        // An exact QString comparison, so "Web" or " web" yields nullopt.
        if (name == presetName(preset)) {
            return preset;
        }
    }
    return std::nullopt;
}

QString toText(CompressionPreset preset) {
    // For example, balanced gives "CompressionPreset.balanced".
    return QStringLiteral("CompressionPreset.") + presetName(preset);
}

}  // namespace app
