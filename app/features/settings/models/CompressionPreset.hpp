#pragma once

// The preset is what the engine runner passes on, so it lives with the runner.
#include "core/engine/CompressionPreset.hpp"
