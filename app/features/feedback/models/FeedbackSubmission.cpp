/*
 * Holds one feedback row and writes it as JSON for the backend. fromForm builds the row from raw
 * form text: fields are trimmed, an e-mail of only whitespace becomes none, and it adds the
 * build's version constant and the compile-time platform name.
 */
#include "features/feedback/models/FeedbackSubmission.hpp"

#include "core/services/ServiceBuildSettings.hpp"

#include <QtGlobal>

namespace app {

FeedbackSubmission::FeedbackSubmission(std::optional<QString> email, FeedbackType feedbackType, QString title,
                                       QString description, QString appVersion, QString platform)
    : m_email(std::move(email)),
      m_feedbackType(feedbackType),
      m_title(std::move(title)),
      m_description(std::move(description)),
      m_appVersion(std::move(appVersion)),
      m_platform(std::move(platform)) {}

FeedbackSubmission FeedbackSubmission::fromForm(const QString& email, FeedbackType feedbackType, const QString& title,
                                                const QString& description) {
    const QString trimmedEmail = email.trimmed();
    // E.g. "  " trims to empty and becomes no e-mail, so toJson writes null rather than an empty
    // string.
    return FeedbackSubmission(trimmedEmail.isEmpty() ? std::nullopt : std::optional<QString>(trimmedEmail),
                              feedbackType, title.trimmed(), description.trimmed(),
                              QString::fromUtf8(buildsettings::kApplicationVersion), runningPlatform());
}

// Chosen by the preprocessor, so each build returns one fixed string; other systems get "unknown".
QString FeedbackSubmission::runningPlatform() {
#if defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#else
    return QStringLiteral("unknown");
#endif
}

nlohmann::ordered_json FeedbackSubmission::toJson() const {
    // ordered_json keeps keys in insertion order, so the body lists them exactly as assigned
    // below.
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    row["email"] = m_email ? nlohmann::ordered_json(m_email->toStdString()) : nlohmann::ordered_json(nullptr);
    row["feedback_type"] = feedbackTypeName(m_feedbackType).toStdString();
    row["title"] = m_title.toStdString();
    row["description"] = m_description.toStdString();
    row["app_version"] = m_appVersion.toStdString();
    row["platform"] = m_platform.toStdString();
    return row;
}

}  // namespace app
