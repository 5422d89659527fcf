#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "types.hpp"

namespace engine {

/// The output kind of one file.
enum class TargetKind : std::uint8_t { Png, Jpeg, Webp, Avif, Unsupported };

/// True when the file name's extension, lower-cased, is png, jpg, jpeg, webp or avif.
bool is_supported_image(const std::filesystem::path& path);

/// The extension of the path's file name, lower-cased (ASCII); none without one.
std::optional<std::string> lower_extension(const std::filesystem::path& path);

/// An explicit format gives the kind; `auto` takes it from the input's extension.
TargetKind target_kind(OutputFormat format, const std::filesystem::path& input);

/// Under `auto` the input's file name, otherwise its stem with the format's suffix; as
/// text, ill-formed UTF-8 replaced. None when the path has no usable file name.
std::optional<std::string> output_name(OutputFormat format, const std::filesystem::path& input);

/// The output folder joined with the input's parent made relative to the base folder;
/// the output folder itself when the parent is missing or not below the base.
std::filesystem::path output_folder_for(const std::filesystem::path& input, const std::filesystem::path& base,
                                        const std::filesystem::path& output);

/// The hidden ".{name}.tmp" for a file name; when that would pass the 255-byte limit of
/// one name, a shorter hidden name made from the name's start and a hash of all of it.
std::string temporary_name_for(std::string_view name);

/// The hidden temporary file beside a target (`temporary_name_for` its name).
std::filesystem::path temporary_path_for(const std::filesystem::path& target);

/// The report's `file` text: the output path relative to the output folder (the whole
/// path when it is not below it), ill-formed UTF-8 replaced.
std::string report_file_text(const std::filesystem::path& output_path, const std::filesystem::path& output);

}  // namespace engine
