#!/bin/sh
# A program's manual page renders without a warning, is what 'PROGRAM --man'
# prints, and has the sections a reader looks for: FILES, ENVIRONMENT with
# every variable the programs read, and SEE ALSO the other two programs.
# lumen's has a section for every command of 'lumen --help'; Orrery's and
# Adagio's name every option of their --help.
set -u
program=$1 page=$2
name=$(basename "$program")
fail() { echo "man_page: $name: $*" >&2; exit 1; }

[ -s "$page" ] || fail "no manual page at $page"
env -u DISPLAY -u WAYLAND_DISPLAY "$program" --man | cmp -s - "$page" ||
  fail "$page differs from '$name --man'"

warnings=$(MANWIDTH=80 MANROFFOPT=-ww man -l -Tutf8 "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns: $warnings"

text=$(MANWIDTH=80 MANROFFOPT=-P-cbu man -l -Tutf8 "$page" 2>/dev/null) || fail "man cannot render $page"
for section in NAME SYNOPSIS DESCRIPTION FILES ENVIRONMENT "SEE ALSO"; do
  printf '%s\n' "$text" | grep -q "^$section\$" || fail "no section $section"
done
for variable in XDG_CONFIG_HOME XDG_DATA_HOME XDG_RUNTIME_DIR LUMEN_REGISTRY_DIR TZ; do
  printf '%s\n' "$text" | sed -n '/^ENVIRONMENT$/,/^SEE ALSO$/p' | grep -q "^       $variable" ||
    fail "ENVIRONMENT does not name $variable"
done
for file in registry/user.db Year autostart/example.lumen_almanac.Orrery.desktop; do
  printf '%s\n' "$text" | sed -n '/^FILES$/,/^ENVIRONMENT$/p' | grep -q "$file" ||
    fail "FILES does not name $file"
done
for other in Orrery Adagio lumen; do
  [ "$other" = "$name" ] && continue
  printf '%s\n' "$text" | sed -n '/^SEE ALSO$/,$p' | grep -q "$other(1)" || fail "SEE ALSO lacks $other(1)"
done

help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help) || fail "--help failed"
if [ "$name" = lumen ]; then
  # A command's name is the lower-case words before its summary.
  printf '%s\n' "$help" | awk '/^  [a-z]/ { name = $1; for (i = 2; i <= NF && $i ~ /^[a-z]/; i++) name = name " " $i; print name }' |
  while read -r command; do
    printf '%s\n' "$text" | grep -q "^   lumen $command\$" || fail "no section for 'lumen $command'"
  done || exit 1
else
  printf '%s\n' "$help" | sed -n '/^Options:$/,$p' | awk '/^  [^ ]/ { print $1 }' |
  while read -r option; do
    printf '%s\n' "$text" | sed -n '/^OPTIONS$/,/^EXIT STATUS$/p' | grep -qE -- "^       $option( |\$)" ||
      fail "OPTIONS lacks $option"
  done || exit 1
fi
echo "man_page: $name: ok"
