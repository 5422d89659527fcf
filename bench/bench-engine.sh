#!/bin/bash
# bench-engine.sh [CORPUS]: compares engine's lossy outputs with peer tools on the same files.
#   JPEG: engine vs mozjpeg's own cjpeg from this build (same settings: expect equal bytes),
#   WebP: engine vs cwebp -q, AVIF: engine vs avifenc (same quantizers, speed, threads),
#   and each format vs sharp from npm as a modern peer (skipped when its prebuilt binary
#   cannot be had). Prints per format the summed bytes, wall and CPU seconds, and the mean
#   butteraugli distance (lower is better) of engine and peer, and engine/peer ratios.
# Settings: QUALITY (80), PRESET (balanced), LIMIT files per corpus folder (all), BUILD
# (build/default). The corpus comes from make-corpus.sh into a folder outside the repository.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
CORPUS=${1:-/tmp/sablefin-corpus}
QUALITY=${QUALITY:-80}
PRESET=${PRESET:-balanced}
LIMIT=${LIMIT:-1000}
BUILD=${BUILD:-$ROOT/build/default}
MAKE_CORPUS=${MAKE_CORPUS:-$ROOT/../shared/bench/make-corpus.sh}
ENGINE=$BUILD/bin/engine
CJPEG=$(sed -n 's/^MOZJPEG_CJPEG:INTERNAL=//p' "$BUILD/CMakeCache.txt")
DJPEG=$(dirname "$CJPEG")/djpeg

bash "$ROOT/scripts/install-deps.sh" --bench
[ -x "$ENGINE" ] || { echo "no engine at $ENGINE: build first" >&2; exit 1; }
[ -d "$CORPUS/photo" ] || bash "$MAKE_CORPUS" "$CORPUS"
for tool in "$CJPEG" cwebp dwebp avifenc avifdec butteraugli_main vips bc; do
  command -v "$tool" >/dev/null || { echo "missing $tool (webp, libavif-bin, libjxl-devtools, libvips-tools, bc)" >&2; exit 1; }
done

# The engine's own preset rules, so that peers get the same effective settings.
case $PRESET in
  web)      JQ=$(echo "q=$QUALITY*0.9; if (q<75) q=75; q" | bc -l); AQ=$(echo "q=$QUALITY*0.9; if (q<60) q=60; q" | bc -l); SPEED=6 ;;
  balanced) JQ=$QUALITY; AQ=$QUALITY; SPEED=4 ;;
  max)      JQ=$(echo "q=$QUALITY*0.85; if (q<70) q=70; q" | bc -l); AQ=$(echo "q=$QUALITY*0.85; if (q<55) q=55; q" | bc -l); SPEED=2 ;;
  *) echo "PRESET must be web, balanced or max" >&2; exit 1 ;;
esac
JPEG_Q=${JQ%.*}
AVIF_QUANT=$(printf '%.0f' "$(echo "(100 - $AQ) * 63 / 100" | bc -l)")
WEBP_Q=$(printf '%.2f' "$JQ")

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK"/{in,engine,peer,sharp,back}

# Inputs: opaque photos and graphics for every format; images with alpha for WebP and AVIF.
opaque=() alpha=()
for d in photo graphic; do mapfile -t -O ${#opaque[@]} opaque < <(ls "$CORPUS/$d"/*.png | head -n "$LIMIT"); done
mapfile -t alpha < <(ls "$CORPUS/alpha"/*.png | head -n "$LIMIT")
for f in "${opaque[@]}"; do vips copy "$f" "$WORK/in/$(basename "${f%.png}").ppm"; done

SHARP=""
if command -v node >/dev/null; then
  (cd "$WORK" && npm init -y >/dev/null 2>&1 && npm install --ignore-scripts --silent sharp >/dev/null 2>&1) &&
    node -e "require('$WORK/node_modules/sharp')" 2>/dev/null && SHARP=$WORK/node_modules/sharp ||
    echo "sharp: prebuilt binary not available, skipped" >&2
fi
cat >"$WORK/sharp.js" <<'JS'
const [,, sharpPath, format, quality, effort, input, output] = process.argv;
const sharp = require(sharpPath);
sharp.concurrency(1);
const q = Math.round(Number(quality));
const img = sharp(input);
const out = format === 'jpeg' ? img.jpeg({quality: q, mozjpeg: true})
          : format === 'webp' ? img.webp({quality: q})
          : img.avif({quality: q, effort: Number(effort)});
out.toFile(output).catch(e => { console.error(e.message); process.exit(1); });
JS

# timed KEY CMD...: runs CMD and adds its wall and CPU seconds to the totals of KEY.
declare -A WALL CPU BYTES SCORE COUNT
timed() {
  local key=$1; shift
  /usr/bin/time -f '%e %U %S' -o "$WORK/time" "$@" >/dev/null 2>"$WORK/err" || { cat "$WORK/err" >&2; return 1; }
  read -r w u s <"$WORK/time"
  WALL[$key]=$(echo "${WALL[$key]:-0} + $w" | bc -l)
  CPU[$key]=$(echo "${CPU[$key]:-0} + $u + $s" | bc -l)
}

# account KEY REFERENCE_PNG OUTPUT: adds the output's size and its butteraugli distance.
account() {
  local key=$1 ref=$2 out=$3 back=$WORK/back/decoded
  rm -f "$WORK"/back/*
  BYTES[$key]=$(( ${BYTES[$key]:-0} + $(stat -c %s "$out") ))
  case $out in
    *.jpg)  "$DJPEG" -outfile "$back.ppm" "$out"; back=$back.ppm ;;
    *.webp) dwebp "$out" -quiet -o "$back.png"; back=$back.png ;;
    *.avif) avifdec "$out" "$back.png" >/dev/null; back=$back.png ;;
  esac
  [ -s "$back" ] || { echo "cannot decode $out" >&2; exit 1; }
  SCORE[$key]=$(echo "${SCORE[$key]:-0} + $(butteraugli_main "$ref" "$back" 2>/dev/null | head -1)" | bc -l)
  COUNT[$key]=$(( ${COUNT[$key]:-0} + 1 ))
}

identical=0 jpeg_files=0
run_format() {
  local format=$1 ext=$2; shift 2
  for f in "$@"; do
    local name; name=$(basename "${f%.png}")
    rm -f "$WORK/engine"/*
    timed "$format/engine" "$ENGINE" compress --input "$f" --output "$WORK/engine" --format "$format" \
      --quality "$QUALITY" --preset "$PRESET"
    account "$format/engine" "$f" "$WORK/engine/$name.$ext"
    local peer=$WORK/peer/$name.$ext
    case $format in
      # cjpeg turns chroma subsampling down at quality 80 and above; the engine keeps the
      # library's 2x2, so ask cjpeg for it to compare like with like.
      jpeg) timed jpeg/peer "$CJPEG" -quality "$JPEG_Q" -sample 2x2 -optimize -outfile "$peer" "$WORK/in/$name.ppm"
            jpeg_files=$((jpeg_files + 1))
            cmp -s "$peer" "$WORK/engine/$name.$ext" && identical=$((identical + 1)) ;;
      webp) timed webp/peer cwebp -quiet -q "$WEBP_Q" "$f" -o "$peer" ;;
      avif) timed avif/peer avifenc -c aom -s "$SPEED" -j 2 -y 444 -d 8 --min "$AVIF_QUANT" --max "$AVIF_QUANT" \
              --minalpha "$AVIF_QUANT" --maxalpha "$AVIF_QUANT" "$f" "$peer" ;;
    esac
    account "$format/peer" "$f" "$peer"
    if [ -n "$SHARP" ]; then
      local q=$JQ; [ "$format" = avif ] && q=$AQ
      timed "$format/sharp" node "$WORK/sharp.js" "$SHARP" "$format" "$q" "$((9 - SPEED))" "$f" "$WORK/sharp/$name.$ext" &&
        account "$format/sharp" "$f" "$WORK/sharp/$name.$ext"
    fi
  done
}

run_format jpeg jpg "${opaque[@]}"
run_format webp webp "${opaque[@]}" "${alpha[@]}"
run_format avif avif "${opaque[@]}" "${alpha[@]}"

ratio() { echo "scale=3; $1 / $2" | bc -l; }
echo "quality $QUALITY, preset $PRESET: JPEG q$JPEG_Q, WebP q$WEBP_Q, AVIF quantizer $AVIF_QUANT speed $SPEED"
echo "JPEG outputs byte-identical to cjpeg: $identical of $jpeg_files"
printf '%-5s %-6s %5s %11s %8s %8s %11s | %7s %7s %7s %7s\n' format peer files bytes wall_s cpu_s butteraugli \
  bytes× wall× cpu× score×
for format in jpeg webp avif; do
  e=$format/engine
  for p in peer sharp; do
    k=$format/$p
    [ -n "${COUNT[$k]:-}" ] || continue
    label=$p; [ $p = peer ] && case $format in jpeg) label=cjpeg ;; webp) label=cwebp ;; avif) label=avifenc ;; esac
    printf '%-5s %-6s %5d %11d %8.2f %8.2f %11.4f | %7s %7s %7s %7s\n' "$format" engine "${COUNT[$e]}" "${BYTES[$e]}" \
      "${WALL[$e]}" "${CPU[$e]}" "$(echo "${SCORE[$e]} / ${COUNT[$e]}" | bc -l)" "" "" "" ""
    printf '%-5s %-6s %5d %11d %8.2f %8.2f %11.4f | %7s %7s %7s %7s\n' "$format" "$label" "${COUNT[$k]}" "${BYTES[$k]}" \
      "${WALL[$k]}" "${CPU[$k]}" "$(echo "${SCORE[$k]} / ${COUNT[$k]}" | bc -l)" \
      "$(ratio "${BYTES[$e]}" "${BYTES[$k]}")" "$(ratio "${WALL[$e]}" "${WALL[$k]}")" \
      "$(ratio "${CPU[$e]}" "${CPU[$k]}")" "$(ratio "${SCORE[$e]}" "${SCORE[$k]}")"
  done
done
