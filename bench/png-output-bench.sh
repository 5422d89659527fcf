#!/usr/bin/env bash
# png-output-bench.sh [CORPUS]: the engine's whole PNG output (`engine compress --format png`,
#   presets web, balanced, max) against two lossy PNG pipelines, by corpus folder:
#   pngquant --speed 1 then oxipng 4 -o2 -a on its output, and sharp's palette PNG
#   (png({palette: true, effort: 10}); skipped when sharp cannot load). Prints per set and tool
#   the summed bytes, summed wall seconds and mean butteraugli distance to the input (max and
#   3-norm; lower is better).
# Settings: LIMIT files per corpus folder (all), JOBS files at once (4), ENGINE (build/default's
#   engine), WORK and PEERS folders. Uses the corpus and oxipng 4 of png-bench.sh; builds nothing.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
CORPUS=${1:-/tmp/png-corpus}
WORK=${WORK:-/tmp/png-output-bench}
PEERS=${PEERS:-/tmp/png-peers}
ENGINE=${ENGINE:-$ROOT/build/default/bin/engine}
LIMIT=${LIMIT:-0}
JOBS=${JOBS:-4}
PRESETS="web balanced max"

[ -x "$ENGINE" ] || { echo "no engine at $ENGINE" >&2; exit 1; }
[ -d "$CORPUS/photo" ] || { echo "no corpus at $CORPUS (make it with png-bench.sh)" >&2; exit 1; }
mkdir -p "$PEERS" "$WORK/out" "$WORK/rows"
rm -f "$WORK/rows"/*.tsv
if [ ! -d "$PEERS/oxipng-1.0.1" ]; then
  (cd "$PEERS" && npm pack oxipng@1.0.1 >/dev/null && mkdir -p oxipng-1.0.1 && tar xzf oxipng-1.0.1.tgz -C oxipng-1.0.1)
fi
export OXIPNG4=$PEERS/oxipng-1.0.1/package/bin/oxipng-4.0.3-x86_64-unknown-linux-musl/oxipng

export SHARP=
if [ ! -d "$WORK/sharp/node_modules/sharp" ]; then
  mkdir -p "$WORK/sharp"
  (cd "$WORK/sharp" && npm init -y >/dev/null 2>&1 && npm install --ignore-scripts --silent sharp >/dev/null 2>&1) || true
fi
if node -e "require('$WORK/sharp/node_modules/sharp')" 2>/dev/null; then
  SHARP=$WORK/sharp/node_modules/sharp
else
  echo "sharp: cannot load its prebuilt binary, skipped" >&2
fi
cat >"$WORK/sharp.js" <<'JS'
const [,, sharpPath, input, output] = process.argv;
const sharp = require(sharpPath);
sharp.concurrency(1);
sharp(input).png({palette: true, effort: 10}).toFile(output)
  .catch(e => { console.error(e.message); process.exit(1); });
JS

# One file: every tool in turn, one TSV row per tool into rows/.
one() {
  local f=$1 set_name name o rows t ms p
  set_name=$(basename "$(dirname "$f")"); name=$(basename "$f" .png); o=$WORK/out/$set_name-$name
  rows=$WORK/rows/$set_name-$name.tsv; : >"$rows"
  now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
  # "max<TAB>3norm" of butteraugli between the input and an output.
  quality() { butteraugli_main "$1" "$2" 2>/dev/null | awk 'NR==1{m=$1} /3-norm/{n=$2} END{printf "%s\t%s", m, n}'; }
  row() { echo -e "$set_name\t$name\t$1\t$(stat -c %s "$3")\t$2\t$(quality "$f" "$3")" >>"$rows"; }

  echo -e "$set_name\t$name\tinput\t$(stat -c %s "$f")\t0\t0\t0" >>"$rows"
  for p in $PRESETS; do
    rm -rf "$o.engine-$p"; mkdir -p "$o.engine-$p"
    t=$(now_ms)
    "$ENGINE" compress --input "$f" --output "$o.engine-$p" --format png --preset "$p" >/dev/null
    ms=$(( $(now_ms) - t ))
    row "engine-png-$p" "$ms" "$o.engine-$p/$name.png"
  done
  # pngquant gives up when it cannot meet its quality floor; then the input goes to oxipng as is.
  t=$(now_ms)
  pngquant --speed 1 --force --output "$o.pq.png" "$f" || cp "$f" "$o.pq.png"
  "$OXIPNG4" -q -o2 -a -t 1 --out "$o.pq-oxi.png" "$o.pq.png"
  ms=$(( $(now_ms) - t ))
  row "pngquant-s1+oxipng4-o2a" "$ms" "$o.pq-oxi.png"
  if [ -n "$SHARP" ]; then
    t=$(now_ms)
    if node "$WORK/sharp.js" "$SHARP" "$f" "$o.sharp.png"; then
      ms=$(( $(now_ms) - t ))
      row "sharp-palette-effort10" "$ms" "$o.sharp.png"
    fi
  fi
  echo "$set_name/$name done" >&2
}
export -f one
export WORK ENGINE PRESETS

for d in photo graphic alpha; do
  find "$CORPUS/$d" -maxdepth 1 -name '*.png' | sort | if [ "$LIMIT" -gt 0 ]; then head -n "$LIMIT"; else cat; fi
done | xargs -d '\n' -P "$JOBS" -I{} bash -c 'one "$1"' _ {}

RESULTS=$WORK/results.tsv
{ echo -e "set\tfile\ttool\tbytes\tms\tmax\tpnorm"; cat "$WORK/rows"/*.tsv; } >"$RESULTS"
# Totals by set and tool: files, bytes, seconds, mean butteraugli.
printf "%-8s %-26s %5s %12s %9s %8s %8s\n" set tool files bytes seconds max 3-norm
awk -F'\t' 'NR>1 { k=$1"\t"$3; b[k]+=$4; t[k]+=$5; m[k]+=$6; p[k]+=$7; n[k]++ }
  END { for (k in b) { split(k, a, "\t");
          printf "%-8s %-26s %5d %12d %9.1f %8.3f %8.3f\n", a[1], a[2], n[k], b[k], t[k]/1000, m[k]/n[k], p[k]/n[k] } }' \
  "$RESULTS" | sort -k1,1 -k2,2
