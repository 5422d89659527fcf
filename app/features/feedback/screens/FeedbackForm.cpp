/*
 * Holds the form's checks and fixed texts as static functions. validate runs the three field
 * checks together, each returning a message or nothing, and submission turns accepted input into a
 * row.
 */
#include "features/feedback/screens/FeedbackForm.hpp"

namespace app {

std::optional<QString> FeedbackForm::emailError(const QString& email) {
    // Checks the text as typed: a lone space is not empty and has no "@", so it fails.
    if (!email.isEmpty() && !email.contains(QLatin1Char('@'))) {
        return QStringLiteral("Please enter a valid email");
    }
    return std::nullopt;
}

std::optional<QString> FeedbackForm::titleError(const QString& title) {
    if (title.trimmed().isEmpty()) {
        return QStringLiteral("Please enter a title");
    }
    return std::nullopt;
}

std::optional<QString> FeedbackForm::descriptionError(const QString& description) {
    const QString trimmed = description.trimmed();
    if (trimmed.isEmpty()) {
        return QStringLiteral("Please enter a description");
    }
    // Counted after trimming: "  too short " becomes "too short", 9 code units, and fails.
    if (trimmed.size() < 10) {
        return QStringLiteral("Description must be at least 10 characters");
    }
    return std::nullopt;
}

FeedbackFormErrors FeedbackForm::validate(const FeedbackFormInput& input) {
    return {emailError(input.email), titleError(input.title), descriptionError(input.description)};
}

FeedbackSubmission FeedbackForm::submission(const FeedbackFormInput& input, const QString& appVersion) {
    const QString email = input.email.trimmed();
    // Same trimming as FeedbackSubmission::fromForm, but with the caller's version instead of the
    // build constant.
    return FeedbackSubmission(email.isEmpty() ? std::nullopt : std::optional<QString>(email), input.type,
                              input.title.trimmed(), input.description.trimmed(), appVersion,
                              FeedbackSubmission::runningPlatform());
}

QString FeedbackForm::failureMessage(const QString& error) {
    return QStringLiteral("Error: ") + error;
}

QString FeedbackForm::refusedSubmissionError() {
    return QStringLiteral("Exception: Failed to submit feedback");
}

QString FeedbackForm::thankYouMessage() {
    return QStringLiteral("Thank you for your feedback!");
}

}  // namespace app
