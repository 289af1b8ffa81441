#!/bin/sh
# The .deb as Debian's lintian sees it, pedantic tags included: any error
# (E:) or warning (W:) fails; the other tags are printed.
set -u
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "lintian: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$tmp"/out/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no .deb"
lintian -EvIL +pedantic --no-cfg "$deb" >"$tmp/lintian.log" 2>&1
grep -E '^[A-Z]: ' "$tmp/lintian.log"
if grep -qE '^[EW]: ' "$tmp/lintian.log"; then
  fail "errors or warnings on $(basename "$deb")"
fi
echo "lintian: ok ($(basename "$deb"))"
