#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace app {

class ProviderContainer;
struct TutorialKeys;

/// The first-run tour: two coach marks, on the Compress screen's drop zone and on the
/// sidebar's Watch entry, shown until the user has finished or skipped them once.
class TutorialService {
public:
    TutorialService() = delete;

    /// Reads `hasSeenMainTutorial`; unless it is true, puts the coach marks over the window
    /// of `context` (they appear on the next turn of the event loop). Completes once that is
    /// decided; finishing or skipping the tour stores the flag without waiting for it.
    static QCoro::Task<void> showMainAppTutorial(ProviderContainer& container, QWidget* context, TutorialKeys& keys);
};

}  // namespace app
