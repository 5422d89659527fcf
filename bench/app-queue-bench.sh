#!/bin/bash
# app-queue-bench.sh [FOLDER]: the app's queue run of a folder of photos against the
# engine's own folder runs (QUALITY, PRESET and FORMATS from the environment). Without FOLDER the photo corpus is made in /tmp first.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN=${BIN:-$ROOT/build/default/bin}
FOLDER=${1:-}
if [ -z "$FOLDER" ]; then
  CORPUS=${CORPUS:-/tmp/sablefin-bench-corpus}
  [ -d "$CORPUS/photo" ] || "$ROOT/../shared/bench/make-corpus.sh" "$CORPUS" 2>/dev/null \
    || /work/shared/bench/make-corpus.sh "$CORPUS"
  FOLDER=$CORPUS/photo
fi
exec "$BIN/app-queue-bench" "$FOLDER" "${QUALITY:-70}" "${PRESET:-balanced}" "${FORMATS:-auto}"
