#include "shared/widgets/TutorialKeys.hpp"

#include <memory>

namespace app {

// The provider builds a TutorialKeys whose two keys start with no widget attached.
const Provider<TutorialKeys> tutorialKeysProvider{"tutorialKeysProvider",
                                                  [](ProviderContainer&) { return std::make_unique<TutorialKeys>(); }};

}  // namespace app
