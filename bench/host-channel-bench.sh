#!/bin/bash
# host-channel-bench.sh [PHOTO]: the host's compression channel on a 12-megapixel photo
# (PHOTO scaled and cropped to 4000 × 3000; by default the 5120 × 2880 "Volna" wallpaper of
# Debian's plasma-workspace-wallpapers, fetched with apt-get download into WORK). One call
# per format (HEIC, AVIF, WebP, JPEG) with its wall time and peak memory, then five calls at
# once per format with the longest gap between two turns of the event loop (goal: < 50 ms).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build/default}
WORK=${WORK:-/tmp/sablefin-host-bench}
BIN=$BUILD/bin/host-channel-bench
[ -x "$BIN" ] || { echo "no host-channel-bench in $BUILD/bin: build first" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
mkdir -p "$WORK"
PHOTO=${1:-}
if [ -z "$PHOTO" ]; then
  PHOTO=$WORK/x/usr/share/wallpapers/Volna/contents/images/5120x2880.jpg
  if [ ! -f "$PHOTO" ]; then
    (cd "$WORK" && apt-get download plasma-workspace-wallpapers >/dev/null && dpkg-deb -x plasma-workspace-wallpapers_*.deb x)
  fi
fi
INPUT=$WORK/photo-12mp.jpg
"$BIN" prepare "$PHOTO" "$INPUT"
echo "input: $INPUT ($(stat -c %s "$INPUT") bytes, 4000 x 3000); $(nproc) logical processors"
for f in heic avif webp jpeg; do "$BIN" single "$INPUT" "$f"; done
for f in heic avif webp jpeg; do "$BIN" parallel "$INPUT" "$f" 5; done
