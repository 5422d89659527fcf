#!/bin/bash
# install-layout-test.sh BUILD: installs the build into a temporary prefix and checks what a
# desktop needs there: Sablefin with engine beside it in bin/, its libraries found, and a
# valid desktop entry and icon under share/.
set -euo pipefail
BUILD=${1:?usage: install-layout-test.sh BUILD}
PREFIX=$(mktemp -d)
trap 'rm -rf "$PREFIX"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# In the build tree the engine sits beside the program already.
[ -x "$BUILD/bin/Sablefin" ] || fail "no Sablefin in $BUILD/bin"
[ -x "$BUILD/bin/engine" ] || fail "no engine beside Sablefin in $BUILD/bin"

cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null
[ -x "$PREFIX/bin/Sablefin" ] || fail "no bin/Sablefin after install"
[ -x "$PREFIX/bin/engine" ] || fail "no bin/engine beside Sablefin after install"
missing=$(ldd "$PREFIX/bin/Sablefin" | grep 'not found' || true)
[ -z "$missing" ] || fail "installed Sablefin misses libraries: $missing"
# Its own libraries come from the prefix, not from the build tree.
ldd "$PREFIX/bin/Sablefin" | grep -E 'lib(App|AppLogic|SablefinEmbedding)\.so' | grep -qv "$PREFIX" &&
  fail "installed Sablefin loads its libraries from outside the prefix"

entry=$PREFIX/share/applications/com.orrindale.sablefin.desktop
[ -f "$entry" ] || fail "no desktop entry"
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop entry invalid: $out"
  [ -z "$out" ] || fail "desktop entry has remarks: $out"
fi
icon=$(find "$PREFIX/share/icons/hicolor" -name 'com.orrindale.sablefin.*' | head -1)
[ -n "$icon" ] || fail "no application icon under share/icons/hicolor"
grep -q '^Icon=com.orrindale.sablefin$' "$entry" || fail "the entry does not name the icon"
echo "install layout: bin/Sablefin, bin/engine, $(basename "$icon"), entry valid"
