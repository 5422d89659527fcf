#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test through CTest, then the
# engine's tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
cmake --workflow --preset default
cmake --workflow --preset asan
