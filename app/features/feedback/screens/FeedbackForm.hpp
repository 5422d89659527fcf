#pragma once

#include "features/feedback/models/FeedbackSubmission.hpp"
#include "features/feedback/models/FeedbackType.hpp"

#include <QString>

#include <optional>

namespace app {

/// What the user typed into the feedback form.
struct FeedbackFormInput {
    QString email;
    QString title;
    QString description;
    FeedbackType type = FeedbackType::general;
};

/// The message under each field, none where the field is valid.
struct FeedbackFormErrors {
    std::optional<QString> email;
    std::optional<QString> title;
    std::optional<QString> description;

    bool isValid() const { return !email && !title && !description; }
    bool operator==(const FeedbackFormErrors&) const = default;
};

/// The feedback form's rules and texts, without widgets.
class FeedbackForm {
public:
    FeedbackForm() = delete;

    /// The e-mail is optional and checked as typed (not trimmed): empty, or holding "@".
    static std::optional<QString> emailError(const QString& email);
    static std::optional<QString> titleError(const QString& title);
    /// Trimmed, at least 10 UTF-16 code units.
    static std::optional<QString> descriptionError(const QString& description);
    static FeedbackFormErrors validate(const FeedbackFormInput& input);

    /// The row to send: fields trimmed, a blank e-mail as none, the given version and the
    /// platform the application runs on.
    static FeedbackSubmission submission(const FeedbackFormInput& input, const QString& appVersion);

    /// The red snack bar's text for a failure whose text is `error`.
    static QString failureMessage(const QString& error);
    /// The failure text of a row the backend did not store.
    static QString refusedSubmissionError();
    static QString thankYouMessage();
};

}  // namespace app
