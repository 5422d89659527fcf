/*
 * Defines the selected sidebar index, a state value starting at zero.
 */
#include "features/navigation/providers/NavigationProviders.hpp"

namespace app {

const Provider<StateValue<int>> selectedNavIndexProvider{"selectedNavIndexProvider", stateValueFactory(0)};

}  // namespace app
