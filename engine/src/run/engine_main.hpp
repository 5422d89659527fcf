#pragma once

namespace engine {

/// Program entry: parses the command line, runs `compress` and returns the exit status.
int engine_main(int argc, char** argv);

}  // namespace engine
