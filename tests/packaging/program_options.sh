#!/bin/sh
# --help and --version of the three programs, answered without a display
# and before any window system is touched; and Orrery and Adagio without a
# graphical session: one line that says so, and status 1.
set -u
bin=$1 version=$2
fail() { echo "program_options: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# No display of any kind, and a profile of the test's own.
bare() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" \
    XDG_RUNTIME_DIR="$tmp" LUMEN_REGISTRY_DIR="$tmp/registry" timeout 20 "$@"
}

for program in lumen Orrery Adagio; do
  out=$(bare "$bin/$program" --version 2>"$tmp/err") || fail "$program --version failed: $(cat "$tmp/err")"
  [ "$out" = "$program (Lumen Almanac) $version" ] || fail "$program --version printed '$out'"
  [ ! -s "$tmp/err" ] || fail "$program --version wrote to standard error: $(cat "$tmp/err")"

  out=$(bare "$bin/$program" --help 2>"$tmp/err") || fail "$program --help failed: $(cat "$tmp/err")"
  printf '%s\n' "$out" | head -n 1 | grep -q "^Usage: $program" || fail "$program --help: $out"
  printf '%s\n' "$out" | grep -q -- "--version" || fail "$program --help does not name --version"
done
[ ! -e "$tmp/registry" ] || fail "--help or --version touched the settings"

for program in Orrery Adagio; do
  # Options come first, wherever they stand.
  out=$(bare "$bin/$program" 45 --version) || fail "$program 45 --version failed"
  [ "$out" = "$program (Lumen Almanac) $version" ] || fail "$program 45 --version printed '$out'"

  bare "$bin/$program" >"$tmp/out" 2>"$tmp/err"
  status=$?
  [ "$status" -eq 1 ] || fail "$program without a display ended with $status: $(cat "$tmp/err")"
  [ ! -s "$tmp/out" ] || fail "$program without a display wrote to standard output: $(cat "$tmp/out")"
  [ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "$program without a display: not one line: $(cat "$tmp/err")"
  grep -q "^$program needs a graphical session" "$tmp/err" || fail "$program: $(cat "$tmp/err")"
  grep -q "'lumen [a-z]" "$tmp/err" || fail "$program names no lumen command: $(cat "$tmp/err")"
done
out=$(bare "$bin/Orrery" 2>&1)
printf '%s\n' "$out" | grep -q "'lumen report' shows the report in a terminal" ||
  fail "Orrery does not point to 'lumen report': $out"
echo "program_options: ok"
