#!/usr/bin/env bash
# make-sample.sh DIR: writes a few small PNG images (a gradient photo stand-in, a flat
# graphic, a picture with transparency, one in a sub-folder) into DIR.
set -euo pipefail
dir=${1:?usage: make-sample.sh DIR}
mkdir -p "$dir/icons"
python3 - "$dir" <<'PY'
import math, struct, sys, zlib

def png(path, w, h, rgba, pixel):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            rows.extend(pixel(x, y))
    kind = 6 if rgba else 2
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, kind, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(bytes(rows), 1)) + chunk(b'IEND', b'')
    open(path, 'wb').write(data)

d = sys.argv[1]
png(f'{d}/sunset.png', 320, 200, False, lambda x, y: (
    int(128 + 127 * math.sin(x / 23.0)), int(90 + 80 * math.cos(y / 17.0)), (x * y) % 256))
png(f'{d}/poster.png', 256, 256, False, lambda x, y: (
    (255, 255, 255) if (x // 32 + y // 32) % 2 else (30, 60, 200)))
png(f'{d}/icons/badge.png', 96, 96, True, lambda x, y: (
    220, 40, 60, 255 if (x - 48) ** 2 + (y - 48) ** 2 < 40 ** 2 else 0))
PY
