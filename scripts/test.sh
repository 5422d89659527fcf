#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test through CTest, then the
# engine's and the App's tests once more under AddressSanitizer and UndefinedBehaviorSanitizer, and last
# fuzzes the PNG reader and optimiser for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/build-env.sh
export QT_QPA_PLATFORM=offscreen
cmake --workflow --preset default
cmake --workflow --preset asan

# The PNG reader and optimiser under libFuzzer for a bounded time, built with clang in a
# folder of its own; seeds are made in code, the corpus lives outside the tree.
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
  -DSABLEFIN_FUZZ=ON -DSABLEFIN_BUILD_APP=OFF -DSABLEFIN_BUILD_TESTS=OFF
cmake --build build/fuzz -j4
fuzz_dir="${TMPDIR:-/tmp}/sablefin-png-fuzz"
mkdir -p "$fuzz_dir/corpus" "$fuzz_dir/artifacts"
build/fuzz/bin/png_fuzz_seeds "$fuzz_dir/seeds"
fuzz_status=0
build/fuzz/bin/png_fuzz -max_total_time=60 -max_len=8192 -rss_limit_mb=2048 -timeout=30 \
  -artifact_prefix="$fuzz_dir/artifacts/" "$fuzz_dir/corpus" "$fuzz_dir/seeds" || fuzz_status=$?
# Whatever broke the target is kept as a regression input, replayed by the unit suite.
for artifact in "$fuzz_dir"/artifacts/*; do
  [ -f "$artifact" ] && cp "$artifact" engine/tests/fuzz/crashers/
done
exit "$fuzz_status"
