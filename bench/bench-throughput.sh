#!/bin/bash
# bench-throughput.sh [CORPUS]: the engine's speed and memory goals, measured on this machine.
#   1. whole-folder throughput: the whole corpus to WebP with all logical processors vs one
#      (taskset limits the worker pool, which sizes itself to the CPUs it may run on);
#   2. start-up: one tiny PNG to WebP, mean wall time over RUNS calls;
#   3. a 12-megapixel photo to AVIF under `balanced` on two cores (taskset -c 0,1);
#   4. peak memory (maximum resident set) of one corpus photo per output format.
# Settings: BUILD (build/default), RUNS (50). The corpus comes from make-corpus.sh.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
CORPUS=${1:-/tmp/sablefin-corpus}
BUILD=${BUILD:-$ROOT/build/default}
RUNS=${RUNS:-50}
MAKE_CORPUS=${MAKE_CORPUS:-$ROOT/../shared/bench/make-corpus.sh}
ENGINE=$BUILD/bin/engine
bash "$ROOT/scripts/install-deps.sh" --bench
[ -x "$ENGINE" ] || { echo "no engine at $ENGINE: build first" >&2; exit 1; }
[ -d "$CORPUS/photo" ] || bash "$MAKE_CORPUS" "$CORPUS"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
CPUS=$(nproc)

now() { date +%s.%N; }
seconds() { echo "$2 - $1" | bc -l; }
run() { "$ENGINE" compress --input "$1" --output "$2" "${@:3}" >/dev/null; }

mkdir -p "$WORK/all"
for f in "$CORPUS"/{photo,graphic,alpha}/*.png; do ln -s "$f" "$WORK/all/$(basename "$(dirname "$f")")-$(basename "$f")"; done
echo "== 1. throughput: the whole corpus ($(ls "$WORK/all" | wc -l) files) to WebP"
for cpus in 1 "$CPUS"; do
  rm -rf "$WORK/out"
  t0=$(now); taskset -c 0-$((cpus - 1)) "$ENGINE" compress --input "$WORK/all" --output "$WORK/out" --format webp >/dev/null; t1=$(now)
  eval "wall_$cpus=$(seconds "$t0" "$t1")"
  printf '  %d worker(s): %.2f s\n' "$cpus" "$(seconds "$t0" "$t1")"
done
printf '  speed-up: %.2fx\n' "$(echo "$wall_1 / $(eval echo \$wall_$CPUS)" | bc -l)"

echo "== 2. start-up and a tiny file (16x16 PNG to WebP, mean of $RUNS calls)"
mkdir -p "$WORK/tiny"
vips black "$WORK/tiny/t.png" 16 16 --bands 3
t0=$(now)
for _ in $(seq "$RUNS"); do run "$WORK/tiny/t.png" "$WORK/tiny-out" --format webp; done
t1=$(now)
printf '  %.1f ms per call\n' "$(echo "($t1 - $t0) * 1000 / $RUNS" | bc -l)"

echo "== 3. a 12-megapixel photo to AVIF under balanced on two cores"
big=$WORK/big/photo-12mp.png
mkdir -p "$WORK/big"
src=$(find "$CORPUS/.debs" -path '*Volna*5120x2880.jpg' | head -1)
if [ -n "$src" ]; then
  vips resize "$src" "$WORK/big/wide.v" 1.07
  vips crop "$WORK/big/wide.v" "$big" 0 0 4000 3000
else
  vips resize "$CORPUS/photo/kde-Volna.png" "$WORK/big/wide.v" 2.5
  vips crop "$WORK/big/wide.v" "$big" 0 0 4000 3000
fi
/usr/bin/time -f '  %e s wall, %U s user, %M KiB peak' taskset -c 0,1 \
  "$ENGINE" compress --input "$big" --output "$WORK/big-out" --format avif --preset balanced >/dev/null

echo "== 4. peak memory per file ($(basename "$big") and one corpus photo)"
photo=$(find "$CORPUS/photo" -name "*.png" -printf "%s %p\n" | sort -n -r | sed -n "1s/^[0-9]* //p")
for f in "$photo" "$big"; do
  for fmt in png jpeg webp avif; do
    rm -rf "$WORK/mem"
    /usr/bin/time -f "  $(basename "$f") $fmt: %M KiB peak, %e s" \
      "$ENGINE" compress --input "$f" --output "$WORK/mem" --format "$fmt" >/dev/null 2>"$WORK/err" || true
    grep -v '^Error processing' "$WORK/err" || true
  done
done
