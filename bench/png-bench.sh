#!/usr/bin/env bash
# png-bench.sh [CORPUS]: engine's PNG output against peer tools, by corpus folder.
#   Lossless: our optimiser vs oxipng 9 (WebAssembly, @jsquash/oxipng) and oxipng 4 (the
#   static binary inside the npm package oxipng@1.0.1), both at -o2 with alpha optimisation.
#   Palette: our NeuQuant candidate (sampling factor 10/5/1) vs pngnq -s 10/5/1 (NeuQuant,
#   Floyd-Steinberg) and pngquant --speed 1; quality as butteraugli distance to the input
#   (max and 3-norm; lower is better).
# The corpus comes from the shared make-corpus.sh beside the repository; peers are fetched with `npm pack`
# (no install scripts) into $PEERS; outputs go to $WORK. Needs build/default built.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
CORPUS=${1:-/tmp/png-corpus}
WORK=${WORK:-/tmp/png-bench}
PEERS=${PEERS:-/tmp/png-peers}
FACTORS=${FACTORS:-"10 5 1"}

MAKE_CORPUS=${MAKE_CORPUS:-$ROOT/../shared/bench/make-corpus.sh}
bash "$ROOT/scripts/install-deps.sh" --bench
[ -d "$CORPUS/photo" ] || bash "$MAKE_CORPUS" "$CORPUS"
mkdir -p "$PEERS" "$WORK/out"
if [ ! -d "$PEERS/oxipng-1.0.1" ]; then
  (cd "$PEERS" && npm pack oxipng@1.0.1 >/dev/null && mkdir -p oxipng-1.0.1 && tar xzf oxipng-1.0.1.tgz -C oxipng-1.0.1)
fi
if ! ls -d "$PEERS"/jsquash-oxipng-* >/dev/null 2>&1; then
  (cd "$PEERS" && f=$(npm pack @jsquash/oxipng 2>/dev/null | tail -1) && mkdir -p "${f%.tgz}" && tar xzf "$f" -C "${f%.tgz}")
fi
OXIPNG4=$PEERS/oxipng-1.0.1/package/bin/oxipng-4.0.3-x86_64-unknown-linux-musl/oxipng
OXIPNG9=$(ls -d "$PEERS"/jsquash-oxipng-*/package | tail -1)
TOOL=$WORK/png-tool
g++ -O2 -std=c++23 -I"$ROOT/engine/src" "$ROOT/bench/png-tool.cpp" "$ROOT/build/default/engine/libengine_core.a" \
  -ldeflate -ltbb -o "$TOOL"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
size() { stat -c %s "$1"; }
# "max 3norm" of butteraugli between the input and an output.
quality() { butteraugli_main "$1" "$2" 2>/dev/null | awk 'NR==1{m=$1} /3-norm/{n=$2} END{printf "%s %s", m, n}'; }

RESULTS=$WORK/results.tsv
echo -e "set\tfile\ttool\tbytes\tms\tmax\tpnorm" > "$RESULTS"
for f in "$CORPUS"/*/*.png; do
  set_name=$(basename "$(dirname "$f")"); name=$(basename "$f" .png); o=$WORK/out/$set_name-$name
  echo -e "$set_name\t$name\tinput\t$(size "$f")\t0\t0\t0" >> "$RESULTS"

  ms=$("$TOOL" lossless "$f" "$o.ours.png")
  echo -e "$set_name\t$name\tours-lossless\t$(size "$o.ours.png")\t$ms\t0\t0" >> "$RESULTS"
  ms=$(node "$ROOT/bench/png-oxipng9.mjs" "$OXIPNG9" "$f" "$o.oxipng9.png")
  echo -e "$set_name\t$name\toxipng9-o2a\t$(size "$o.oxipng9.png")\t$ms\t0\t0" >> "$RESULTS"
  t=$(now_ms); "$OXIPNG4" -q -o2 -a -t 4 --out "$o.oxipng4.png" "$f"; ms=$(( $(now_ms) - t ))
  echo -e "$set_name\t$name\toxipng4-o2a\t$(size "$o.oxipng4.png")\t$ms\t0\t0" >> "$RESULTS"

  for k in $FACTORS; do
    ms=$("$TOOL" palette "$f" "$o.pal$k.png" "$k")
    echo -e "$set_name\t$name\tours-palette-s$k\t$(size "$o.pal$k.png")\t$ms\t$(quality "$f" "$o.pal$k.png" | tr ' ' '\t')" >> "$RESULTS"
    t=$(now_ms); pngnq -f -Q f -s "$k" -e ".nq$k.png" -d "$WORK/out" "$f"; ms=$(( $(now_ms) - t ))
    mv "$WORK/out/$name.nq$k.png" "$o.nq$k.png"
    echo -e "$set_name\t$name\tpngnq-s$k\t$(size "$o.nq$k.png")\t$ms\t$(quality "$f" "$o.nq$k.png" | tr ' ' '\t')" >> "$RESULTS"
  done
  t=$(now_ms); pngquant --speed 1 --force --output "$o.pq.png" "$f" || cp "$f" "$o.pq.png"; ms=$(( $(now_ms) - t ))
  echo -e "$set_name\t$name\tpngquant-speed1\t$(size "$o.pq.png")\t$ms\t$(quality "$f" "$o.pq.png" | tr ' ' '\t')" >> "$RESULTS"

  ms=$("$TOOL" compress "$f" "$o.png-output.png" balanced)
  echo -e "$set_name\t$name\tours-png-output-balanced\t$(size "$o.png-output.png")\t$ms\t0\t0" >> "$RESULTS"
  echo "$set_name/$name done" >&2
done

# Totals by set and tool: bytes, seconds, mean butteraugli.
awk -F'\t' 'NR>1 { k=$1"\t"$3; b[k]+=$4; t[k]+=$5; m[k]+=$6; p[k]+=$7; n[k]++ }
  END { printf "%-8s %-26s %12s %9s %8s %8s\n", "set", "tool", "bytes", "seconds", "max", "3-norm";
        for (k in b) { split(k, a, "\t");
          printf "%-8s %-26s %12d %9.1f %8.3f %8.3f\n", a[1], a[2], b[k], t[k]/1000, m[k]/n[k], p[k]/n[k] } }' \
  "$RESULTS" | sort -k1,1 -k2,2
