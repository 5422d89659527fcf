/*
 * Builds the default revealer on the session bus. Its folder opener shares ownership of the
 * container's URL opener, so the lambda keeps the opener alive for as long as the revealer exists.
 */
#include "features/history/screens/FileRevealer.hpp"

#include "features/history/screens/DesktopFileRevealer.hpp"
#include "shared/platform/PlatformProviders.hpp"

namespace app {

const Provider<FileRevealer> fileRevealerProvider{
    "fileRevealerProvider", [](ProviderContainer& container) -> std::unique_ptr<FileRevealer> {
        std::shared_ptr<embedding::UrlOpener> opener = container.get(urlOpenerProvider).shared();
        return std::make_unique<DesktopFileRevealer>(
            QDBusConnection::sessionBus(), [opener](QUrl folder) -> QCoro::Task<bool> {
                co_return co_await opener->openPath(folder.toLocalFile());
            });
    }};

}  // namespace app
