/*
 * Hands the tests three paths fixed by macros at compile time.
 */
#include "build_paths.hpp"

namespace engine::test {

std::string engine_binary() { return ENGINE_BINARY; }
std::string write_shim() { return WRITE_SHIM; }
std::string thread_shim() { return THREAD_SHIM; }

}  // namespace engine::test
