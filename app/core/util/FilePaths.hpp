#pragma once

#include <QString>

#include <filesystem>
#include <optional>

namespace app {

/// The file-system path of a text path, in the encoding the system uses for names.
std::filesystem::path toFsPath(const QString& path);

/// The text form of a file-system path, or nullopt when its bytes do not survive the
/// round trip (a name that is not valid UTF-8): such a path could not be found again.
std::optional<QString> fromFsPath(const std::filesystem::path& path);

/// The text after the last "." of `text`, or nullopt when it has none.
std::optional<QString> extensionOf(const QString& text);

}  // namespace app
