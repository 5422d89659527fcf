/*
 * Listens for the updater's finished checks and turns each one worth showing into a self-deleting
 * modal dialog over the host window, with acceptance wired to opening the download link through
 * the provided URL opener.
 */
#include "features/settings/screens/UpdateDialogs.hpp"

#include "core/async/Tasks.hpp"
#include "core/services/UpdateService.hpp"
#include "features/settings/screens/UpdateResultDialog.hpp"
#include "shared/platform/PlatformProviders.hpp"

#include <QApplication>

namespace app {

UpdateDialogs::UpdateDialogs(ProviderContainer& container) : m_container(container) {
    connect(&UpdateService::updater(), &Updater::checkFinished, this, &UpdateDialogs::present);
}

void UpdateDialogs::present(const UpdateCheckResult& result) {
    // Background checks stay silent unless a newer version was found; every other mode gets a
    // dialog for every status.
    if (result.mode == UpdateCheckMode::background && result.status != UpdateCheckStatus::updateAvailable) {
        return;
    }
    const UpdateDialogTexts texts = UpdateDialogTexts::forResult(result);
    QWidget* host = m_host ? m_host.data() : QApplication::activeWindow();
    auto* dialog = new UpdateResultDialog(texts, host);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (texts.downloadUrl.isValid()) {
        std::shared_ptr<embedding::UrlOpener> opener = m_container.get(urlOpenerProvider).shared();
        const QUrl url = texts.downloadUrl;
        connect(dialog, &QDialog::accepted, this, [opener, url] {
            // The opener and link are coroutine parameters taken by value, so the coroutine frame
            // holds its own shared_ptr and keeps the opener alive until launch completes, whatever
            // happens to the lambda or the dialog.
            launch([](std::shared_ptr<embedding::UrlOpener> held, QUrl link) -> QCoro::Task<void> {
                co_await held->launch(link);
            }(opener, url));
        });
    }
    m_current = dialog;
    dialog->open();
    emit dialogShown(dialog);
}

const Provider<UpdateDialogs> updateDialogsProvider{
    "updateDialogsProvider", [](ProviderContainer& container) { return std::make_unique<UpdateDialogs>(container); }};

}  // namespace app
