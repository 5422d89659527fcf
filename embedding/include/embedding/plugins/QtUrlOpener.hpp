/*
 * Declares the QDesktopServices implementation of UrlOpener: its three operations complete as
 * QCoro tasks, and registerWith takes the registrar a host gets for kKey.
 */
#pragma once

#include "embedding/PluginRegistry.hpp"
#include "embedding/plugins/UrlOpener.hpp"

namespace embedding {

/// QDesktopServices (xdg-open on Linux).
class QtUrlOpener final : public UrlOpener {
public:
    static constexpr const char* kKey = "UrlLauncherPlugin";

    QCoro::Task<bool> canLaunch(QUrl url) override;
    QCoro::Task<bool> launch(QUrl url) override;
    QCoro::Task<bool> openPath(QString path) override;

    static std::shared_ptr<QtUrlOpener> registerWith(PluginRegistrar& registrar);
};

}  // namespace embedding
