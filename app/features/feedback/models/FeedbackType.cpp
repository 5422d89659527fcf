/*
 * Maps each feedback type to its stored name and to its menu label, and maps a stored name back to
 * its type.
 */
#include "features/feedback/models/FeedbackType.hpp"

namespace app {

QString feedbackTypeName(FeedbackType type) {
    switch (type) {
    case FeedbackType::bug:
        return QStringLiteral("bug");
    case FeedbackType::feature:
        return QStringLiteral("feature");
    case FeedbackType::general:
        return QStringLiteral("general");
    }
    // Reached only by a value outside the three enumerators, such as a cast integer; it falls back
    // to general.
    return QStringLiteral("general");
}

QString feedbackTypeLabel(FeedbackType type) {
    switch (type) {
    case FeedbackType::bug:
        return QStringLiteral("Bug Report");
    case FeedbackType::feature:
        return QStringLiteral("Feature Request");
    case FeedbackType::general:
        return QStringLiteral("General Feedback");
    }
    return QStringLiteral("General Feedback");
}

std::optional<FeedbackType> feedbackTypeFromName(const QString& name) {
    // Exact, case-sensitive match against each stored name: "Bug" finds nothing and yields
    // nullopt.
    for (FeedbackType type : kFeedbackTypes) {
        if (feedbackTypeName(type) == name) {
            return type;
        }
    }
    return std::nullopt;
}

}  // namespace app
