/*
 * Fetches the update feed with ServiceNetwork::send, parses it as an appcast and compares its
 * newest item with the running version. Both public checks go through check, which differs only in
 * the mode recorded in the result. A missing address, a failed request, a malformed feed and an
 * unreadable running version all become a result with status failed and an error text. Every
 * outcome is emitted as checkFinished and also returned.
 */
#include "core/services/Updater.hpp"

#include "core/services/Appcast.hpp"
#include "core/services/ServiceNetwork.hpp"

#include <QPointer>

namespace app {
namespace {

UpdateCheckResult failed(UpdateCheckResult result, QString error) {
    result.status = UpdateCheckStatus::failed;
    result.error = std::move(error);
    return result;
}

// Example: running 1.4.0 against a newest item 1.5.0 gives updateAvailable with its title, notes
// and links. A newest item of 1.4.0 or 1.3.9 gives upToDate with only latestVersion filled. A feed
// without items is upToDate with latestVersion left empty.
UpdateCheckResult compare(UpdateCheckResult result, const Appcast& appcast) {
    const std::optional<QVersionNumber> current = parseAppVersion(result.currentVersion);
    if (!current) {
        return failed(std::move(result), QStringLiteral("The running version is unreadable: %1").arg(result.currentVersion));
    }
    const std::optional<AppcastItem> newest = appcast.newestItem();
    if (!newest) {
        result.status = UpdateCheckStatus::upToDate;
        return result;
    }
    result.latestVersion = newest->version;
    if (newest->versionNumber > *current) {
        result.status = UpdateCheckStatus::updateAvailable;
        result.title = newest->title;
        result.releaseNotes = newest->description;
        result.downloadUrl = newest->downloadUrl;
        result.infoUrl = newest->link;
    } else {
        result.status = UpdateCheckStatus::upToDate;
    }
    return result;
}

}  // namespace

Updater::Updater(QUrl feedUrl, QString currentVersion, QObject* parent)
    : QObject(parent), m_feedUrl(std::move(feedUrl)), m_currentVersion(std::move(currentVersion)) {
    // Registering the type lets the result travel through queued signal connections.
    qRegisterMetaType<UpdateCheckResult>();
}

QCoro::Task<UpdateCheckResult> Updater::checkInBackground() {
    return check(UpdateCheckMode::background);
}

QCoro::Task<UpdateCheckResult> Updater::checkInForeground() {
    return check(UpdateCheckMode::foreground);
}

QCoro::Task<UpdateCheckResult> Updater::check(UpdateCheckMode mode) {
    // Guards the signal: if the updater is destroyed while the request is awaited, nothing is
    // emitted, but the result is still returned.
    QPointer<Updater> self(this);
    UpdateCheckResult result;
    result.mode = mode;
    result.currentVersion = m_currentVersion;

    // An empty or invalid address fails at once, without any request.
    if (m_feedUrl.isEmpty() || !m_feedUrl.isValid()) {
        result = failed(std::move(result), QStringLiteral("No update feed is configured"));
    } else {
        QNetworkRequest request(m_feedUrl);
        request.setRawHeader("Accept", "application/rss+xml, application/xml;q=0.9, */*;q=0.1");
        request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Sablefin/%1").arg(m_currentVersion));
        QByteArray verb = QByteArrayLiteral("GET");
        QByteArray noBody;
        const HttpResponse response = co_await ServiceNetwork::send(request, std::move(verb), std::move(noBody));
        if (!response.isSuccess()) {
            result = failed(std::move(result), QStringLiteral("The update feed could not be read: %1").arg(response.describe()));
        } else if (auto appcast = parseAppcast(response.body)) {
            result = compare(std::move(result), *appcast);
        } else {
            result = failed(std::move(result), QStringLiteral("The update feed is malformed: %1").arg(appcast.error()));
        }
    }
    if (self) {
        emit self->checkFinished(result);
    }
    co_return result;
}

}  // namespace app
