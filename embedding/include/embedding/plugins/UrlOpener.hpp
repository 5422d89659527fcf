#pragma once

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace embedding {

/// Web and mail links, and folders or files shown in the desktop's file manager.
///
///     const bool canOpen = co_await opener.canLaunch(url);   // named first: GCC 12 breaks
///     if (canOpen) co_await opener.launch(url);              // `if (co_await ...)`
///     co_await opener.openPath(outputFolder);
class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    /// Whether some program handles the link's scheme (http, https, mailto).
    virtual QCoro::Task<bool> canLaunch(QUrl url) = 0;
    /// True when a program was started for the link.
    virtual QCoro::Task<bool> launch(QUrl url) = 0;
    /// Opens a folder, or a file with its program; true when that was started.
    virtual QCoro::Task<bool> openPath(QString path) = 0;
};

}  // namespace embedding
