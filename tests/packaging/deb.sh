#!/bin/sh
# The .deb made by CPack, unpacked into a fresh root: what it holds, what it
# depends on, and the programs run from there.
set -u
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "deb: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$tmp"/out/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no .deb"
root=$tmp/root
dpkg-deb -x "$deb" "$root" || fail "cannot unpack $deb"

# Everything under /usr, in the GNU folders.
outside=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./usr/' | grep -v '^\./$')
[ -z "$outside" ] || fail "files outside /usr: $outside"
for f in usr/bin/Orrery usr/bin/Adagio usr/bin/lumen usr/lib/lumen-almanac/lumen-ical \
         usr/lib/lumen-almanac/lumen-sync \
         usr/share/lumen-almanac/Lumen.hlp \
         usr/share/man/man1/lumen.1.gz usr/share/man/man1/Orrery.1.gz usr/share/man/man1/Adagio.1.gz \
         usr/share/bash-completion/completions/lumen \
         usr/share/doc/lumen-almanac/copyright usr/share/doc/lumen-almanac/changelog.gz; do
  [ -f "$root/$f" ] || fail "missing /$f"
done

# The changelog's latest entry is this version; no reserved address as the homepage.
version=$(dpkg-deb -f "$deb" Version)
top=$(gzip -dc "$root/usr/share/doc/lumen-almanac/changelog.gz" | head -n 1)
[ "$top" = "lumen-almanac ($version) unstable; urgency=medium" ] ||
  fail "the changelog's latest entry is '$top', not $version"
homepage=$(dpkg-deb -f "$deb" Homepage)
case $homepage in *.example*) fail "Homepage is a reserved address: $homepage" ;; esac
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$root/usr/share/doc/lumen-almanac/copyright" || fail "the copyright file is not machine-readable"

# bash-completion finds lumen's completion where the package puts it.
loader=/usr/share/bash-completion/bash_completion
if [ -f "$loader" ]; then
  found=$(XDG_DATA_DIRS="$root/usr/share" bash --norc --noprofile -c \
    ". $loader; __load_completion lumen && complete -p lumen" 2>&1)
  printf '%s\n' "$found" | grep -q -- "-F _lumen lumen" || fail "bash-completion does not load lumen's: $found"
fi

# Libraries found by dpkg-shlibdeps, and the data read at run time.
depends=$(dpkg-deb -f "$deb" Depends)
for p in libc6 libsqlite3-0 libical3 libqt6widgets6 tzdata unicode-cldr-core qt6-qpa-plugins qt6-wayland fonts-dejavu-core; do
  printf '%s\n' "$depends" | grep -q "\\b$p\\b" || fail "Depends lacks $p: $depends"
done

# Desktop entries, their icons and the AppStream data.
entries=$(ls "$root"/usr/share/applications/*.desktop 2>/dev/null)
[ "$(printf '%s\n' "$entries" | grep -c .)" -ge 2 ] || fail "fewer than two desktop entries"
for entry in $entries; do
  out=$(desktop-file-validate "$entry" 2>&1) || fail "$entry: $out"
  [ -z "$out" ] || fail "$entry: $out"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon"
  [ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "no 48 px icon $icon"
  [ -f "$root/usr/share/icons/hicolor/256x256/apps/$icon.png" ] || fail "no 256 px icon $icon"
  [ -f "$root/usr/share/metainfo/$(basename "$entry" .desktop).metainfo.xml" ] ||
    fail "no AppStream data for $(basename "$entry")"
done

# The programs from the unpacked root, on a profile of their own and with
# nothing of this environment.
run() {
  env -i HOME="$tmp/home" PATH=/usr/bin:/bin LUMEN_REGISTRY_DIR="$tmp/registry" "$@"
}
mkdir -p "$tmp/home"
report=$(cd "$tmp" && run "$root/usr/bin/lumen" report 2>&1) || fail "lumen report failed: $report"
printf '%s\n' "$report" | grep -q '^Moon Phase: ' || fail "lumen report printed no report: $report"

# Installed, the notes go to the user's data folder, not beside the program.
out=$(cd "$tmp" && run "$root/usr/bin/lumen" notes set --date 2026-03-01 --dated "Installed" 2>&1) ||
  fail "lumen notes set failed: $out"
[ -f "$tmp/home/.local/share/lumen-almanac/Year2026.scd" ] ||
  fail "the notes are not in the user's data folder: $(ls "$root/usr/bin")"

# The iCalendar commands run the private lumen-ical of the package.
out=$(cd "$tmp" && run "$root/usr/bin/lumen" export ical - 2>&1) || fail "lumen export ical failed: $out"
printf '%s\n' "$out" | grep -q '^BEGIN:VCALENDAR' || fail "lumen export ical wrote no calendar: $out"

out=$(run "$root/usr/bin/Orrery" --version 2>&1) || fail "Orrery --version failed: $out"
[ "$out" = "Orrery (Lumen Almanac) $version" ] || fail "Orrery --version printed '$out'"

# Orrery with today's day of the year ends at once, without a display and
# without reading the settings.
rm -rf "$tmp/registry"
day=$(date +%j | sed 's/^0*//')
out=$(run timeout 20 "$root/usr/bin/Orrery" "$day" 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "Orrery $day ended with status $status: $out"
[ ! -e "$tmp/registry" ] || fail "Orrery $day touched the settings: $(ls "$tmp/registry")"
echo "deb: ok ($(basename "$deb"))"
