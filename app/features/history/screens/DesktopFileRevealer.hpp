#pragma once

#include "features/history/screens/FileRevealer.hpp"

#include <QDBusConnection>

#include <chrono>

namespace app {

/// Asks the file manager (`org.freedesktop.FileManager1.ShowItems`) to select the file;
/// when no file manager answers, opens the file's folder through the URL opener instead.
class DesktopFileRevealer final : public FileRevealer {
public:
    using OpenUrl = std::function<QCoro::Task<bool>(QUrl)>;

    DesktopFileRevealer(QDBusConnection bus, OpenUrl openFolder,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

    QCoro::Task<std::optional<QString>> reveal(QString path) override;

private:
    QDBusConnection m_bus;
    OpenUrl m_openFolder;
    std::chrono::milliseconds m_timeout;
};

}  // namespace app
