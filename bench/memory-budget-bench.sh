#!/bin/bash
# memory-budget-bench.sh: peak memory of whole `engine` runs against the run's memory
# budget. Two folders, made outside the repository:
#   flat8  eight 16000 × 8192 flat RGBA PNGs (about 510 KB each, 500 MiB decoded each);
#   mixed  the corpus's photos, graphics and images with alpha (make-corpus.sh), a third of
#          them turned into JPEG, WebP and AVIF by the engine itself, and two large photos
#          (6000 × 3750 and 3000 × 3000, scaled up from the corpus with vips).
# Each run prints files written and failed, its peak resident memory, its peak address
# space (VmPeak at exit, from a small preloaded library built here), and the budget, read
# from the engine's own refusal of a header claiming a huge image under the same limits.
# Settings: CAP_MB (8192: an address-space cap, so that the budget binds on a machine
# shared with others; empty for none), FLAT_FORMATS (auto: PNG), MIXED_FORMATS
# (auto jpeg webp avif), PRESET (balanced), BUILD (build/default), CORPUS
# (/tmp/sablefin-corpus), RUNS (flat8 mixed).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
BUILD=${BUILD:-$ROOT/build/default}
ENGINE=$BUILD/bin/engine
CAP_MB=${CAP_MB-8192}
FLAT_FORMATS=${FLAT_FORMATS:-auto}
MIXED_FORMATS=${MIXED_FORMATS:-auto jpeg webp avif}
PRESET=${PRESET:-balanced}
RUNS=${RUNS:-flat8 mixed}
CORPUS=${CORPUS:-/tmp/sablefin-corpus}
MAKE_CORPUS=${MAKE_CORPUS:-$ROOT/../shared/bench/make-corpus.sh}
[ -x "$ENGINE" ] || { echo "no engine at $ENGINE: build first" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# Each process's peak mapped size and resident set, added at its exit (time and prlimit
# run it too: the largest is the engine's).
cat >"$WORK/vmpeak.c" <<'C'
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
__attribute__((destructor)) static void report(void) {
    const char* path = getenv("VMPEAK_OUT");
    FILE* in = path ? fopen("/proc/self/status", "r") : NULL;
    FILE* out = in ? fopen(path, "a") : NULL;
    char line[256];
    while (out && fgets(line, sizeof line, in))
        if (!strncmp(line, "VmPeak:", 7) || !strncmp(line, "VmHWM:", 6)) fputs(line, out);
    if (out) fclose(out);
    if (in) fclose(in);
}
C
cc -shared -fPIC -O2 -o "$WORK/vmpeak.so" "$WORK/vmpeak.c"
cap=(); [ -n "$CAP_MB" ] && cap=(prlimit --as=$((CAP_MB * 1048576)))

# PNG files: flat RGBA (WIDTH HEIGHT PATH), or only a header claiming the size (header).
make_png() {
  python3 - "$@" <<'PY'
import struct, sys, zlib
w, h, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
header_only = len(sys.argv) > 4
chunk = lambda t, d: struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
with open(path, 'wb') as f:
    f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)))
    if not header_only:
        row = b'\0' + bytes([70, 130, 180, 255]) * w
        co = zlib.compressobj(9)
        f.write(chunk(b'IDAT', b''.join(co.compress(row) for _ in range(h)) + co.flush()))
    f.write(chunk(b'IEND', b''))
PY
}

# The budget in MiB, from the line of a file that cannot fit even alone.
budget_mb() {
  mkdir -p "$WORK/probe"
  make_png 32768 32768 "$WORK/probe/huge.png" header
  "${cap[@]}" "$ENGINE" compress -i "$WORK/probe" -o "$WORK/probe-out" -f png 2>&1 >/dev/null |
    sed -n 's/.*more than the \([0-9]*\) MiB of memory this run can use.*/\1/p'
}

run() {  # NAME FOLDER FORMAT
  rm -rf "$WORK/out" "$WORK/vm"
  local start end
  start=$(date +%s.%N)
  VMPEAK_OUT="$WORK/vm" LD_PRELOAD="$WORK/vmpeak.so" /usr/bin/time -o "$WORK/time" -f '%M' \
    "${cap[@]}" "$ENGINE" compress -i "$2" -o "$WORK/out" -f "$3" -p "$PRESET" >"$WORK/report" 2>"$WORK/errors" || true
  end=$(date +%s.%N)
  local total done_files vm
  total=$(grep -o '"total":[0-9]*' "$WORK/report" | cut -d: -f2)
  done_files=$(grep -o '"success":[0-9]*' "$WORK/report" | cut -d: -f2)
  vm=$(sed -n 's/VmPeak:\s*\([0-9]*\).*/\1/p' "$WORK/vm" 2>/dev/null | sort -n | tail -1)
  printf '%-6s %-5s %6s %6s %10.0f %10.0f %10s %8.1f\n' "$1" "$3" "${total:-0}" "${done_files:-0}" \
    "$(echo "$(tail -1 "$WORK/time") / 1024" | bc -l)" "$(echo "${vm:-0} / 1024" | bc -l)" "$BUDGET" \
    "$(echo "$end - $start" | bc -l)"
  sed 's/^/    /' "$WORK/errors" | sort | uniq -c | head -3
}

BUDGET=$(budget_mb)
echo "engine $ENGINE, preset $PRESET, address-space cap ${CAP_MB:-none} MB, budget $BUDGET MiB, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-6s %-5s %6s %6s %10s %10s %10s %8s\n' run format files done peak_MB vmpeak_MB budget_MB wall_s

if [[ " $RUNS " == *" flat8 "* ]]; then
  mkdir -p "$WORK/flat8"
  make_png 16000 8192 "$WORK/flat8/flat1.png"
  for i in 2 3 4 5 6 7 8; do cp "$WORK/flat8/flat1.png" "$WORK/flat8/flat$i.png"; done
  for format in $FLAT_FORMATS; do run flat8 "$WORK/flat8" "$format"; done
  rm -rf "$WORK/flat8"
fi

if [[ " $RUNS " == *" mixed "* ]]; then
  [ -d "$CORPUS/photo" ] || bash "$MAKE_CORPUS" "$CORPUS"
  mixed=$WORK/mixed
  mkdir -p "$mixed" "$WORK/stage"
  n=0
  for file in "$CORPUS"/photo/*.png "$CORPUS"/graphic/*.png "$CORPUS"/alpha/*.png; do
    n=$((n + 1))
    case $((n % 6)) in
      1) cp "$file" "$WORK/stage/" ;;  # turned into JPEG
      3) cp "$file" "$WORK/stage-webp-$(basename "$file")" ;;
      5) cp "$file" "$WORK/stage-avif-$(basename "$file")" ;;
      *) cp "$file" "$mixed/" ;;
    esac
  done
  "$ENGINE" compress -i "$WORK/stage" -o "$mixed" -f jpeg -p web >/dev/null
  mkdir -p "$WORK/stage-webp" "$WORK/stage-avif"
  for f in "$WORK"/stage-webp-*.png; do mv "$f" "$WORK/stage-webp/${f##*/stage-webp-}"; done
  for f in "$WORK"/stage-avif-*.png; do mv "$f" "$WORK/stage-avif/${f##*/stage-avif-}"; done
  "$ENGINE" compress -i "$WORK/stage-webp" -o "$mixed" -f webp -p web >/dev/null
  "$ENGINE" compress -i "$WORK/stage-avif" -o "$mixed" -f avif -p web >/dev/null
  vips resize "$CORPUS/photo/kde-Path.png" "$WORK/big.png" 3.75
  vips crop "$WORK/big.png" "$mixed/large-6000x3750.png" 0 0 6000 3750
  vips crop "$WORK/big.png" "$mixed/large-3000x3000.png" 0 0 3000 3000
  rm -f "$WORK/big.png"
  echo "mixed: $(ls "$mixed" | sed 's/.*\.//' | sort | uniq -c | tr -s ' ' | tr '\n' ' ')"
  for format in $MIXED_FORMATS; do run mixed "$mixed" "$format"; done
fi
