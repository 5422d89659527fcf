#!/bin/bash
# app-queue-bench.sh [FOLDER]: a queue run of a folder of photos through the app's service,
# end to end, against the engine's own folder runs on the same files (one per format the
# app runs). QUALITY (70), PRESET (balanced) and FORMATS (auto; comma-separated) come from
# the environment. Without FOLDER the photos of the shared corpus are used, made first
# with make-corpus.sh into CORPUS (default /tmp/sablefin-corpus) when missing.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build/default}
MAKE_CORPUS=${MAKE_CORPUS:-$ROOT/../shared/bench/make-corpus.sh}
FOLDER=${1:-}
if [ -z "$FOLDER" ]; then
  CORPUS=${CORPUS:-/tmp/sablefin-corpus}
  [ -d "$CORPUS/photo" ] || bash "$MAKE_CORPUS" "$CORPUS"
  FOLDER=$CORPUS/photo
fi
[ -x "$BUILD/bin/app-queue-bench" ] || { echo "no app-queue-bench in $BUILD/bin: build first" >&2; exit 1; }
exec "$BUILD/bin/app-queue-bench" "$FOLDER" "${QUALITY:-70}" "${PRESET:-balanced}" "${FORMATS:-auto}"
