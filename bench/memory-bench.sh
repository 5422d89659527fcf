#!/bin/bash
# memory-bench.sh: peak memory (maximum resident set) of `engine` on one large, flat,
# cheap-to-store image per run, to every output format, against the image's decoded size.
# The goal it watches: a file's peak at most 4 × its decoded size plus a few tens of MB.
# Settings: SIZE (4000: a SIZE×SIZE grey PNG), CHANNELS (1: grey; 3 for RGB, 4 for RGBA),
# FORMATS (png jpeg webp avif), PRESETS (balanced), BUILD (build/default). Prints one row
# per format and preset.
# With COUNT (and CAP_MB), one run over COUNT copies of the image per format instead, under
# an address-space cap of CAP_MB when given: files done, peak of the run, and its stderr.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
SIZE=${SIZE:-4000}
CHANNELS=${CHANNELS:-1}
FORMATS=${FORMATS:-png jpeg webp avif}
PRESETS=${PRESETS:-balanced}
BUILD=${BUILD:-$ROOT/build/default}
ENGINE=$BUILD/bin/engine
[ -x "$ENGINE" ] || { echo "no engine at $ENGINE: build first" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/in"

# A gradient with a little texture: small on disk, SIZE² × CHANNELS bytes decoded.
python3 - "$SIZE" "$CHANNELS" "$WORK/in/flat.png" <<'PY'
import struct, sys, zlib
n, channels = int(sys.argv[1]), int(sys.argv[2])
colour = {1: 0, 3: 2, 4: 6}[channels]
row = bytes(((x * 255 // max(n - 1, 1)) ^ (x & 3) ^ (c * 40)) if c < 3 else 200 for x in range(n) for c in range(channels))
compressor = zlib.compressobj(9)
data = b''.join(compressor.compress(b'\0' + row) for _ in range(n)) + compressor.flush()
chunk = lambda t, d: struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
with open(sys.argv[3], 'wb') as f:
    f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', n, n, 8, colour, 0, 0, 0))
            + chunk(b'IDAT', data) + chunk(b'IEND', b''))
PY
decoded=$((SIZE * SIZE * CHANNELS))
if [ -n "${COUNT:-}" ]; then
  for i in $(seq 2 "$COUNT"); do cp "$WORK/in/flat.png" "$WORK/in/flat$i.png"; done
  cap=(); [ -n "${CAP_MB:-}" ] && cap=(prlimit --as=$((CAP_MB * 1048576)))
  printf '%-6s %-9s %6s %8s %12s\n' format preset files done peak_MB
  for preset in $PRESETS; do
    for format in $FORMATS; do
      rm -rf "$WORK/out"
      /usr/bin/time -o "$WORK/peak" -f '%M' "${cap[@]}" "$ENGINE" compress -i "$WORK/in" -o "$WORK/out" -f "$format" \
        -p "$preset" >"$WORK/report" 2>"$WORK/errors" || true
      done_files=$(grep -o '"success":[0-9]*' "$WORK/report" | cut -d: -f2)
      printf '%-6s %-9s %6s %8s %12.1f\n' "$format" "$preset" "$COUNT" "${done_files:-0}" "$(echo "$(tail -1 "$WORK/peak") / 1024" | bc -l)"
      sed 's/^/    /' "$WORK/errors" | sort | uniq -c | head -3
    done
  done
  exit 0
fi
printf '%-6s %-9s %12s %12s %8s\n' format preset decoded_MB peak_MB ratio
for preset in $PRESETS; do
  for format in $FORMATS; do
    rm -rf "$WORK/out"
    /usr/bin/time -o "$WORK/peak" -f '%M' "$ENGINE" compress -i "$WORK/in" -o "$WORK/out" -f "$format" -p "$preset" >/dev/null 2>&1
    peak_kb=$(tail -1 "$WORK/peak")
    printf '%-6s %-9s %12.1f %12.1f %8.2f\n' "$format" "$preset" "$(echo "$decoded / 1048576" | bc -l)" \
      "$(echo "$peak_kb / 1024" | bc -l)" "$(echo "$peak_kb * 1024 / $decoded" | bc -l)"
  done
done
