#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace app {

enum class UpdateCheckStatus { upToDate, updateAvailable, failed };
/// A background check runs at start unasked; a foreground check is one the user asked for.
enum class UpdateCheckMode { background, foreground };

/// What one check of the update feed found.
struct UpdateCheckResult {
    UpdateCheckStatus status = UpdateCheckStatus::failed;
    UpdateCheckMode mode = UpdateCheckMode::foreground;
    QString currentVersion;
    /// The newest version in the feed (empty when the check failed or the feed is empty).
    QString latestVersion;
    QString title;
    QString releaseNotes;
    QUrl downloadUrl;
    QUrl infoUrl;
    /// Why the check failed.
    QString error;
};

/// Reads the update feed and compares its newest release with the running version.
class Updater : public QObject {
    Q_OBJECT

public:
    Updater(QUrl feedUrl, QString currentVersion, QObject* parent = nullptr);

    QUrl feedUrl() const { return m_feedUrl; }
    void setFeedUrl(QUrl feedUrl) { m_feedUrl = std::move(feedUrl); }

    QCoro::Task<UpdateCheckResult> checkInBackground();
    QCoro::Task<UpdateCheckResult> checkInForeground();

signals:
    /// After every check, whichever way it was asked for.
    void checkFinished(const app::UpdateCheckResult& result);

private:
    QCoro::Task<UpdateCheckResult> check(UpdateCheckMode mode);

    QUrl m_feedUrl;
    QString m_currentVersion;
};

}  // namespace app

Q_DECLARE_METATYPE(app::UpdateCheckResult)
