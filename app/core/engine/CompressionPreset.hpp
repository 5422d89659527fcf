#pragma once

#include <QString>

#include <optional>

namespace app {

/// In this order; the position is what a watched folder stores.
enum class CompressionPreset { web, balanced, max };

/// "web", "balanced" or "max": what is stored and passed to the engine.
QString presetName(CompressionPreset preset);
/// The preset of exactly that name (case matters), or nullopt.
std::optional<CompressionPreset> presetFromName(const QString& name);
/// "CompressionPreset." followed by the name.
QString toText(CompressionPreset preset);

}  // namespace app
