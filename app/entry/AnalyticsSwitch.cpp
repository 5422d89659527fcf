/*
 * Decides the analytics switch from the stored settings text: no text or no member means on, a
 * JSON boolean decides, and a parse failure or wrong type comes back as an error value instead of
 * a thrown exception.
 */
#include "entry/AnalyticsSwitch.hpp"

#include <nlohmann/json.hpp>

namespace app {

std::expected<bool, QString> analyticsSwitchFromText(const std::optional<QString>& storedSettings) {
    if (!storedSettings) {
        return true;
    }
    nlohmann::json record;
    try {
        record = nlohmann::json::parse(storedSettings->toStdString());
    } catch (const nlohmann::json::exception& error) {
        return std::unexpected(QString::fromUtf8(error.what()));
    }
    if (!record.is_object()) {
        return std::unexpected(QStringLiteral("the settings record is not a JSON object"));
    }
    // Example: {"theme":1} has no such member and gives true.
    const auto member = record.find("analyticsEnabled");
    if (member == record.end() || member->is_null()) {
        return true;
    }
    if (!member->is_boolean()) {
        return std::unexpected(QStringLiteral("analyticsEnabled is not a boolean"));
    }
    return member->get<bool>();
}

}  // namespace app
