#pragma once

#include "core/services/Updater.hpp"

#include <QString>
#include <QUrl>

namespace app {

/// What the updater's dialog says about one check.
struct UpdateDialogTexts {
    QString title;
    QString message;
    /// Release notes as the feed gives them (HTML); empty for no notes box.
    QString releaseNotes;
    /// Where "Download Update" leads; empty when there is nothing to download.
    QUrl downloadUrl;
    QString acceptText;
    /// The second button's text; empty for a dialog with one button.
    QString rejectText;

    static UpdateDialogTexts forResult(const UpdateCheckResult& result);
};

/// Only web addresses are opened from a feed: a `file:` or other link in a downloaded
/// document must not start local programs.
bool isDownloadableUrl(const QUrl& url);

}  // namespace app
