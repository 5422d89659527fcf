#!/bin/bash
# av1-encoders.sh [CORPUS] [N]: measures the AV1 encoders that Debian's libavif can drive
# (aom, rav1e, SVT-AV1) at the engine's AVIF settings — 2 threads, YUV 4:4:4, 8-bit, the
# quantizer of quality 80 under each preset and that preset's speed — on the first N
# photos of the corpus (default 4). Prints, per encoder and speed, the summed bytes, wall
# and CPU seconds, and the mean butteraugli distance and ssimulacra score (both: lower is
# better). CODECS picks encoders. The corpus is built with make-corpus.sh when the folder has none.
set -euo pipefail
CORPUS=${1:-/tmp/sablefin-corpus}
N=${2:-4}
MAKE_CORPUS=${MAKE_CORPUS:-$ROOT/../shared/bench/make-corpus.sh}
[ -d "$CORPUS/photo" ] || bash "$MAKE_CORPUS" "$CORPUS"
for tool in avifenc avifdec butteraugli_main ssimulacra_main; do
  command -v $tool >/dev/null || { echo "missing $tool (libavif-bin, libjxl-devtools)" >&2; exit 1; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mapfile -t FILES < <(ls "$CORPUS"/photo/*.png | head -n "$N")

# preset speed quantizer: quality 80 → web 72, balanced 80, max 68 → round((100 - q) × 0.63)
SETTINGS=("web 6 18" "balanced 4 13" "max 2 20")

printf '%-6s %-9s %5s %10s %8s %8s %11s %11s\n' codec preset speed bytes wall_s cpu_s butteraugli ssimulacra
for codec in ${CODECS:-aom rav1e svt}; do
  for s in "${SETTINGS[@]}"; do
    read -r preset speed q <<<"$s"
    bytes=0 wall=0 cpu=0 ba=0 ss=0 failed=""
    for f in "${FILES[@]}"; do
      out=$WORK/out.avif
      if ! /usr/bin/time -f '%e %U %S' -o "$WORK/time" \
        avifenc -c $codec -s $speed -j 2 -y 444 -d 8 --min $q --max $q --minalpha $q --maxalpha $q "$f" "$out" \
        >"$WORK/log" 2>&1; then
        # SVT-AV1 1.4 encodes 4:2:0 only, which these settings do not allow.
        failed=$(grep -m1 -i 'error' "$WORK/log" || echo "encoder failed")
        break
      fi
      read -r w u sy <"$WORK/time"
      avifdec "$out" "$WORK/back.png" >/dev/null 2>&1
      bytes=$((bytes + $(stat -c %s "$out")))
      wall=$(echo "$wall + $w" | bc -l)
      cpu=$(echo "$cpu + $u + $sy" | bc -l)
      ba=$(echo "$ba + $(butteraugli_main "$f" "$WORK/back.png" 2>/dev/null | head -1)" | bc -l)
      ss=$(echo "$ss + $(ssimulacra_main "$f" "$WORK/back.png" 2>/dev/null | tail -1)" | bc -l)
    done
    if [ -n "$failed" ]; then
      printf '%-6s %-9s %5s  fails: %s\n' $codec $preset $speed "$failed"
      continue
    fi
    printf '%-6s %-9s %5s %10d %8.2f %8.2f %11.4f %11.5f\n' $codec $preset $speed $bytes $wall $cpu \
      "$(echo "$ba / ${#FILES[@]}" | bc -l)" "$(echo "$ss / ${#FILES[@]}" | bc -l)"
  done
done
