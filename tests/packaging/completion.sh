#!/bin/sh
# lumen's bash completion, as bash runs it: it is what 'lumen --completion
# bash' prints, registers for lumen, and offers the commands, each
# command's options and file names where the command takes a file, and
# nothing for the value of an option.
set -u
lumen=$1 script=$2
fail() { echo "completion: $*" >&2; exit 1; }
[ -s "$script" ] || fail "no completion script at $script"
"$lumen" --completion bash | cmp -s - "$script" || fail "$script differs from 'lumen --completion bash'"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
: >"$tmp/birthdays.ics"

# complete LINE: the words bash offers after LINE (its last word, possibly
# empty, is the one completed), one a line.
complete_line() {
  (cd "$tmp" && bash --norc --noprofile -c '
    . "$1"
    complete -p lumen | grep -q -- "-F _lumen" || { echo "NOT REGISTERED"; exit; }
    read -ra COMP_WORDS <<<"$2"
    case $2 in *" ") COMP_WORDS+=("") ;; esac
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _lumen
    printf "%s\n" "${COMPREPLY[@]}"' sh "$script" "$1")
}

# LINE|words that must be offered|words that must not
while IFS='|' read -r line want refuse; do
  got=$(complete_line "$line")
  [ "$got" != "NOT REGISTERED" ] || fail "the script registers no completion for lumen"
  for w in $want; do
    printf '%s\n' "$got" | grep -qx -- "$w" || fail "'$line' does not offer $w: $(echo $got)"
  done
  for w in $refuse; do
    printf '%s\n' "$got" | grep -qx -- "$w" && fail "'$line' offers $w: $(echo $got)"
  done
done <<'CASES'
lumen |report notes places reg export import --help --version|set ical
lumen no|notes|report
lumen notes |set salvage --date --help|report
lumen notes set --d|--date --dated|--annual
lumen reg |export import|--date
lumen export |ical|
lumen import ical --|--from --to --dry-run --help|--date
lumen import ical bi|birthdays.ics|--from
lumen report --|--now --help|--date
lumen sky --date 2026-01-01 --l|--lat --lon|
lumen notes --date ||--date --help
lumen import ical --from ||birthdays.ics --to
lumen notes set --remind ||--date
lumen report --now ||--now --help
CASES

# Every command of --help is reached, with --help among its options.
"$lumen" --help | awk '/^  [a-z]/ { name = $1; for (i = 2; i <= NF && $i ~ /^[a-z]/; i++) name = name " " $i; print name }' |
while read -r command; do
  complete_line "lumen $command --h" | grep -qx -- "--help" || fail "'lumen $command' offers no --help"
done || exit 1
echo "completion: ok"
