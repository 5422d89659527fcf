#pragma once

#include <QString>

#include <array>
#include <optional>

namespace app {

/// The kind of a feedback row, in menu order.
enum class FeedbackType { bug, feature, general };

inline constexpr std::array kFeedbackTypes{FeedbackType::bug, FeedbackType::feature, FeedbackType::general};

/// The name stored in the backend row: "bug", "feature" or "general".
QString feedbackTypeName(FeedbackType type);
/// The label shown in the type menu and sent with the analytics event.
QString feedbackTypeLabel(FeedbackType type);
std::optional<FeedbackType> feedbackTypeFromName(const QString& name);

}  // namespace app
