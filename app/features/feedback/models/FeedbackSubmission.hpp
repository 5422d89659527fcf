#pragma once

#include "features/feedback/models/FeedbackType.hpp"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

/// One feedback row for the backend table `feedback`. Immutable.
class FeedbackSubmission {
public:
    FeedbackSubmission(std::optional<QString> email, FeedbackType feedbackType, QString title, QString description,
                       QString appVersion, QString platform);

    /// The row as the feedback form gives it: fields trimmed, an empty e-mail as none,
    /// this build's version and the platform the application runs on.
    static FeedbackSubmission fromForm(const QString& email, FeedbackType feedbackType, const QString& title,
                                       const QString& description);

    /// "linux", "macos" or "windows": the platform this build runs on.
    static QString runningPlatform();

    const std::optional<QString>& email() const { return m_email; }
    FeedbackType feedbackType() const { return m_feedbackType; }
    const QString& title() const { return m_title; }
    const QString& description() const { return m_description; }
    const QString& appVersion() const { return m_appVersion; }
    const QString& platform() const { return m_platform; }

    /// email, feedback_type, title, description, app_version, platform, in this order;
    /// no e-mail is written as null.
    nlohmann::ordered_json toJson() const;

private:
    std::optional<QString> m_email;
    FeedbackType m_feedbackType;
    QString m_title;
    QString m_description;
    QString m_appVersion;
    QString m_platform;
};

}  // namespace app
