/*
 * Turns one update check result into the dialog's wording and buttons, and decides which feed
 * link, if any, may be opened.
 */
#include "features/settings/screens/UpdateDialogTexts.hpp"

namespace app {

UpdateDialogTexts UpdateDialogTexts::forResult(const UpdateCheckResult& result) {
    UpdateDialogTexts texts;
    switch (result.status) {
    case UpdateCheckStatus::upToDate:
        texts.title = QStringLiteral("You're up to date!");
        texts.message = QStringLiteral("Sablefin %1 is currently the newest version available.").arg(result.currentVersion);
        texts.acceptText = QStringLiteral("OK");
        break;
    case UpdateCheckStatus::updateAvailable: {
        texts.title = QStringLiteral("A new version of Sablefin is available!");
        texts.message = QStringLiteral("Sablefin %1 is now available — you have %2. Would you like to download it now?")
                            .arg(result.latestVersion, result.currentVersion);
        texts.releaseNotes = result.releaseNotes;
        // The download link is preferred and the info page is the fallback, and the chosen one is
        // checked again, so a feed with neither web link gets a single OK button and an empty
        // downloadUrl, which the presenter takes as nothing to open.
        const QUrl target = isDownloadableUrl(result.downloadUrl) ? result.downloadUrl : result.infoUrl;
        if (isDownloadableUrl(target)) {
            texts.downloadUrl = target;
            texts.acceptText = QStringLiteral("Download Update");
            texts.rejectText = QStringLiteral("Remind Me Later");
        } else {
            texts.acceptText = QStringLiteral("OK");
        }
        break;
    }
    case UpdateCheckStatus::failed:
        texts.title = QStringLiteral("Update Error!");
        // An empty error text gets the general sentence without a trailing colon.
        texts.message = result.error.isEmpty()
                            ? QStringLiteral("An error occurred while checking for updates.")
                            : QStringLiteral("An error occurred while checking for updates: %1").arg(result.error);
        texts.acceptText = QStringLiteral("OK");
        break;
    }
    return texts;
}

bool isDownloadableUrl(const QUrl& url) {
    // A host is required as well as an http or https scheme, so relative or host-less links are
    // refused too.
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QStringLiteral("https") || url.scheme() == QStringLiteral("http"));
}

}  // namespace app
