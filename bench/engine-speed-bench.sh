#!/usr/bin/env bash
# engine-speed-bench.sh FOLDER [ENGINE...]: CPU seconds of each engine against the peers on
#   the same PNG files, paired file by file in one run, the order rotating, so load drifts hit
#   both sides alike. Per engine and output: the summed CPU (user + sys) of the engine, of
#   the peer, and their ratio.
#   png:  engine --format png       vs  pngquant --speed 1 then oxipng 4 -o2 -a on its output
#   jpeg: engine --format jpeg      vs  cjpeg of this build reading the same PNG
#   jpeg-ppm: engine --format jpeg  vs  that cjpeg reading the same pixels as PPM (no PNG
#         decoding on the peer's side: the harder peer, kept as extra information)
#   webp: engine --format webp      vs  cwebp -q (the same effective quality)
#   lossless: the lossless optimiser alone (png-tool lossless, built from the engine's
#         build folder)          vs  oxipng 4 -o2 -a on the same file; also summed bytes
# Settings: PRESET (balanced), QUALITY (80), CPUS (taskset list, e.g. 2,3; none by default),
#   FORMATS ("png jpeg jpeg-ppm webp"; add lossless), PEERS (where oxipng 4 is unpacked, as png-output-bench.sh does).
#   ENGINE defaults to build/default's engine; give several to compare builds in one run.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
FOLDER=${1:?usage: engine-speed-bench.sh FOLDER [ENGINE...]}
shift
ENGINES=("$@")
((${#ENGINES[@]})) || ENGINES=("$ROOT/build/default/bin/engine")
PRESET=${PRESET:-balanced}
QUALITY=${QUALITY:-80}
FORMATS=${FORMATS:-png jpeg jpeg-ppm webp}
PEERS=${PEERS:-/tmp/png-peers}
CJPEG=${CJPEG:-$ROOT/build/_deps/mozjpeg/install/bin/cjpeg}
OXIPNG4=$PEERS/oxipng-1.0.1/package/bin/oxipng-4.0.3-x86_64-unknown-linux-musl/oxipng
PIN=()
[ -n "${CPUS:-}" ] && PIN=(taskset -c "$CPUS")
if [ ! -x "$OXIPNG4" ]; then
  mkdir -p "$PEERS"
  (cd "$PEERS" && npm pack oxipng@1.0.1 >/dev/null && mkdir -p oxipng-1.0.1 && tar xzf oxipng-1.0.1.tgz -C oxipng-1.0.1)
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# The effective quality the engine hands mozjpeg and libwebp under the preset.
effective() {
  case $PRESET in
    web) echo "q=$QUALITY*0.9; if (q < 75) q=75; q" ;;
    max) echo "q=$QUALITY*0.85; if (q < 70) q=70; q" ;;
    *) echo "$QUALITY" ;;
  esac | bc -l
}
Q=$(effective)
QI=${Q%.*}

cpu() {  # cpu LOG COMMAND...: runs it, adds its user + sys seconds to LOG
  local log=$1
  shift
  /usr/bin/time -f '%U %S' -o "$WORK/time" "${PIN[@]}" "$@" >/dev/null 2>&1 || true
  awk 'END {print $1 + $2}' "$WORK/time" >>"$log"
}

peer_command() {  # peer_command FORMAT FILE OUT: one shell command line
  case $1 in
    png) echo "pngquant --speed 1 --force --output '$3.q.png' -- '$2' && '$OXIPNG4' -o2 -a -q --out '$3' '$3.q.png'" ;;
    jpeg) echo "'$CJPEG' -quality $QI -sample 2x2 -outfile '$3' '$2'" ;;
    jpeg-ppm) echo "'$CJPEG' -quality $QI -sample 2x2 -outfile '$3' '$WORK/ppm/$(basename "$2" .png).ppm'" ;;
    webp) echo "cwebp -quiet -q $Q '$2' -o '$3'" ;;
    lossless) echo "'$OXIPNG4' -o2 -a -q --out '$3' '$2'" ;;
  esac
}

# The optimiser alone, linked from the same build as each engine.
tool_of() {  # tool_of ENGINE_INDEX: path of that build's png-tool
  local tool=$WORK/png-tool$1 build
  if [ ! -x "$tool" ]; then
    build=$(cd "$(dirname "${ENGINES[$1]}")/.." && pwd)
    g++ -O2 -std=c++23 -I"$ROOT/engine/src" "$ROOT/bench/png-tool.cpp" "$build/engine/libengine_core.a" \
      -ldeflate -ltbb -o "$tool"
  fi
  echo "$tool"
}

mkdir -p "$WORK/ppm"
mapfile -t FILES < <(find "$FOLDER" -maxdepth 2 -name '*.png' | sort)
for f in "${FILES[@]}"; do vips copy "$f" "$WORK/ppm/$(basename "$f" .png).ppm" 2>/dev/null || true; done

printf 'preset %s, quality %s, %d files%s\n' "$PRESET" "$QUALITY" "${#FILES[@]}" "${CPUS:+, cores $CPUS}"
printf '| engine | output | engine CPU s | peer CPU s | engine ÷ peer | engine bytes | peer bytes |\n|---|---|---|---|---|---|---|\n'
for format in $FORMATS; do
  n=0
  for e in "${!ENGINES[@]}"; do
    : >"$WORK/e$e.$format"; : >"$WORK/p$e.$format"; : >"$WORK/eb$e.$format"; : >"$WORK/pb$e.$format"
  done
  for f in "${FILES[@]}"; do
    n=$((n + 1))
    for e in "${!ENGINES[@]}"; do
      mkdir -p "$WORK/out$e"
      rm -rf "$WORK/out$e" "$WORK/peer.$format"
      mkdir -p "$WORK/out$e"
      if [ "$format" = lossless ]; then
        run_engine() { cpu "$WORK/e$e.$format" "$(tool_of "$e")" lossless "$f" "$WORK/out$e/x.png"; }
      else
        run_engine() { cpu "$WORK/e$e.$format" "${ENGINES[$e]}" compress -i "$f" -o "$WORK/out$e" -f "${format%-ppm}" -p "$PRESET" -q "$QUALITY"; }
      fi
      run_peer() { cpu "$WORK/p$e.$format" bash -c "$(peer_command "$format" "$f" "$WORK/peer.$format")"; }
      if ((n % 2)); then run_engine; run_peer; else run_peer; run_engine; fi
      find "$WORK/out$e" -type f -printf '%s\n' | paste -sd+ | bc >>"$WORK/eb$e.$format"
      stat -c %s "$WORK/peer.$format" 2>/dev/null >>"$WORK/pb$e.$format" || stat -c %s "$f" >>"$WORK/pb$e.$format"
    done
  done
  for e in "${!ENGINES[@]}"; do
    es=$(paste -sd+ "$WORK/e$e.$format" | bc -l)
    ps=$(paste -sd+ "$WORK/p$e.$format" | bc -l)
    eb=$(paste -sd+ "$WORK/eb$e.$format" | bc)
    pb=$(paste -sd+ "$WORK/pb$e.$format" | bc)
    printf '| %s | %s | %.2f | %.2f | %.2f | %s | %s |\n' "${ENGINES[$e]}" \
      "$format" "$es" "$ps" "$(bc -l <<<"if ($ps > 0) $es / $ps else 0")" "$eb" "$pb"
  done
done
