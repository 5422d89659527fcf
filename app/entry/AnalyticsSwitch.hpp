#pragma once

#include <QString>

#include <expected>
#include <optional>

namespace app {

/// The analytics switch from the stored settings text: on without a record, and on when
/// `analyticsEnabled` is absent or null; the stored boolean otherwise. A text that is not
/// a JSON object, or a member of another kind, is an error (the caller prints it and
/// takes on).
std::expected<bool, QString> analyticsSwitchFromText(const std::optional<QString>& storedSettings);

}  // namespace app
