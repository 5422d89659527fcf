#include "run/engine_main.hpp"

namespace engine {

int engine_main(int, char**) { return 2; }

}  // namespace engine
