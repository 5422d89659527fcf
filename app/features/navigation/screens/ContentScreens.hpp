#pragma once

class QWidget;

namespace app {

class ProviderContainer;

/// Makes the content screen of one sidebar entry. The main layout calls it on every switch,
/// so each screen is built anew and keeps nothing of its own across switches.
using ContentScreenFactory = QWidget* (*)(ProviderContainer& container, QWidget* parent);

/// The screen for `index` (0 Compress, 1 Watch, 2 History, 3 Feedback, 4 Settings); any
/// other index gives the Compress screen.
QWidget* makeContentScreen(int index, ProviderContainer& container, QWidget* parent);

}  // namespace app
