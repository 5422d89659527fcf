/*
 * Forwards the process arguments to the engine's entry point and returns its status.
 */
#include "run/engine_main.hpp"

int main(int argc, char** argv) { return engine::engine_main(argc, argv); }
