#!/bin/sh
# lumen.1 renders without a warning and has a section for every command of
# 'lumen --help'.
set -u
lumen=$1 page=$2
fail() { echo "man_page: $*" >&2; exit 1; }

[ -s "$page" ] || fail "no manual page at $page"
"$lumen" --man | cmp -s - "$page" || fail "$page differs from 'lumen --man'"

warnings=$(MANWIDTH=80 MANROFFOPT=-ww man -l -Tutf8 "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns: $warnings"

text=$(MANWIDTH=80 MANROFFOPT=-P-cbu man -l -Tutf8 "$page" 2>/dev/null) || fail "man cannot render $page"
# A command's name is the lower-case words before its summary.
"$lumen" --help | awk '/^  [a-z]/ { name = $1; for (i = 2; i <= NF && $i ~ /^[a-z]/; i++) name = name " " $i; print name }' |
while read -r command; do
  printf '%s\n' "$text" | grep -q "^   lumen $command\$" || fail "no section for 'lumen $command'"
done || exit 1
echo "man_page: ok"
