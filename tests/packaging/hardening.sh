#!/bin/sh
# The programs carry Debian's hardening, as hardening-check (devscripts)
# sees it: PIE, the stack protector, fortified libc calls, read-only
# relocations and immediate binding. Control-flow protection is not asked
# for: Debian 12's start files (crt1.o) carry no IBT/SHSTK marking, so no
# program linked here shows it, however it was compiled.
set -u
fail() { echo "hardening: $*" >&2; exit 1; }
for program in "$@"; do
  out=$(hardening-check --nocfprotection "$program" 2>&1) || fail "$out"
done
echo "hardening: ok ($(for p in "$@"; do basename "$p"; done | tr '\n' ' '))"
