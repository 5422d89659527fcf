#!/usr/bin/env bash
# Copies the screenshots the screen tests rendered into the build tree to docs/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."
from="${1:-build/default/screenshots}"
if ! compgen -G "$from/*.png" >/dev/null; then
  echo "No screenshots in $from: run the screen tests first (ctest -R app_)." >&2
  exit 1
fi
mkdir -p docs/screenshots
cp "$from"/*.png docs/screenshots/
echo "Copied $(ls "$from"/*.png | wc -l) screenshots to docs/screenshots/"
