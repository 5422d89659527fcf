#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace app {

/// `text` with the paths in it made anonymous: the home folder becomes "~" and any other
/// absolute path its last segment, so that no user or folder name leaves the machine.
QString withoutPersonalPaths(const QString& text, const QString& homeFolder);

/// Every text value inside `value` (keys stay as they are) through withoutPersonalPaths.
void removePersonalPaths(nlohmann::ordered_json& value, const QString& homeFolder);

}  // namespace app
