#pragma once

#include <string>

namespace engine::test {

/// The `engine` binary of this build and the shims preloaded into it (defined by the
/// command-line tests only, in a file of their own that holds nothing else: it is the one
/// file that changes with the tree's place on disk).
std::string engine_binary();
std::string write_shim();
std::string thread_shim();

}  // namespace engine::test
