#pragma once

#include <cstdint>
#include <filesystem>

namespace engine {

/// Target format of every output file; the order is the index shown in help texts.
enum class OutputFormat : std::uint8_t { Auto, Png, Jpeg, Webp, Avif };

/// The order indexes the per-preset tables of the encoders and the quantiser.
enum class CompressionPreset : std::uint8_t { Web, Balanced, Max };

/// The arguments of `compress` after parsing; paths are kept exactly as given.
struct CompressArgs {
    std::filesystem::path input;
    std::filesystem::path output;
    std::uint8_t quality = 80;
    OutputFormat format = OutputFormat::Auto;
    CompressionPreset preset = CompressionPreset::Balanced;
};

}  // namespace engine
