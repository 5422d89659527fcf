#!/usr/bin/env bash
# Installs what is needed, builds, and compresses a small sample folder with `engine`,
# printing its report.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target engine
sample=build/sample
rm -rf "$sample/out"
mkdir -p "$sample/in"
bash scripts/make-sample.sh "$sample/in"
echo "Compressing $sample/in into $sample/out:"
build/default/bin/engine compress --input "$sample/in" --output "$sample/out" --quality 80 --preset balanced --format webp
