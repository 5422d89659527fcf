/*
 * Decides whether to show the first-run coach-mark tour and, if so, puts a CoachMarkOverlay with
 * two marks over the window of the given widget. The coroutine first awaits the stored flag, then
 * checks that the widget still exists and that the window has no overlay as a direct child yet.
 * The finish and skip callbacks both launch a write of the flag without awaiting it.
 */
#include "features/tutorial/screens/TutorialService.hpp"

#include "core/async/Tasks.hpp"
#include "core/state/ProviderContainer.hpp"
#include "core/storage/PreferenceKeys.hpp"
#include "core/storage/PreferenceStore.hpp"
#include "features/tutorial/screens/CoachMarkOverlay.hpp"
#include "shared/widgets/TutorialKeys.hpp"

#include <QPointer>
#include <QWidget>

namespace app {

QCoro::Task<void> TutorialService::showMainAppTutorial(ProviderContainer& container, QWidget* context,
                                                       TutorialKeys& keys) {
    // The widget may be destroyed while the flag is read; the QPointer then turns null, so the
    // coroutine stops instead of using a dead widget.
    QPointer<QWidget> guard(context);
    PreferenceStore& store = container.get(preferenceStoreProvider);
    const std::optional<bool> seen = co_await store.getBool(QString(preferenceKeys::kHasSeenMainTutorial));
    // A flag that was never stored (nullopt) counts as not seen, so the tour shows on the first
    // run.
    if (seen.value_or(false) || !guard) {
        co_return;
    }
    QWidget* window = guard->window();
    // A second screen made while the tour shows must not start another one.
    if (window->findChild<CoachMarkOverlay*>(QString(), Qt::FindDirectChildrenOnly)) {
        co_return;
    }
    QList<CoachMark> marks{
        {.identifier = QStringLiteral("DropZone"),
         .target = &keys.dropZoneKey,
         .placement = CoachMark::Placement::below,
         .heading = QStringLiteral("Start Here"),
         .text = QStringLiteral("Drag and drop your images or folders here, or click to select files."),
         .textAlignment = Qt::AlignHCenter},
        {.identifier = QStringLiteral("WatchFoldersNav"),
         .target = &keys.watchFoldersNavKey,
         .placement = CoachMark::Placement::right,
         .heading = QStringLiteral("Automate Workflow"),
         .text = QStringLiteral(
             "Setup Watch Folders to automatically compress images added to your favorite directories."),
         .textAlignment = Qt::AlignLeft},
    };
    // The store is captured by reference to the referenced object, not to a local, and launch
    // starts the write without waiting, because the callbacks are plain void functions.
    const auto markSeen = [&store] {
        launch(store.setBool(QString(preferenceKeys::kHasSeenMainTutorial), true));
    };
    // Empty Options take the header's defaults. The same lambda serves both callbacks, so
    // finishing and skipping both mark the tour as seen.
    auto* overlay = new CoachMarkOverlay(window, std::move(marks), {}, {.onFinish = markSeen, .onSkip = markSeen});
    overlay->showLater();
}

}  // namespace app
