# Orrery under a window manager (openbox), as a new user meets it: help
# asked for inside the Notes dialog comes up in front, titled as it is, and
# goes back a page; Shift+F10 on the tabs opens the window's own menu, which
# Alt+Space no longer reaches; a window left in a corner at scale 1 opens
# wholly on the screen at scale 2.
. "$(dirname "$0")/lib.sh"
e2e_setup
openbox >"$E2E_DIR/openbox.log" 2>&1 &
E2E_PIDS="${E2E_PIDS:-} $!"
sleep 1

active_name() { xdotool getactivewindow getwindowname 2>/dev/null || true; }
activate() { xdotool windowactivate --sync "$1" 2>/dev/null || true; sleep 0.3; }

e2e_start_orrery
activate "$WIN"

# Help from the modal Notes dialog: in front, usable, with its own title.
e2e_menu e Tab Menu                  # the report view's menu: Edit Notes...
dialog=$(e2e_window "^Notes For The Day$")
activate "$dialog"
e2e_key F1
help=$(e2e_window "^Lumen Almanac Help$")
sleep 0.5
[ "$(active_name)" = "Lumen Almanac Help" ] || e2e_fail "help is not in front: '$(active_name)' is"
e2e_key Tab Return                   # the first topic of the contents
e2e_key alt+Left                     # and back
e2e_key Escape
i=0
while xdotool search --onlyvisible --name "^Lumen Almanac Help$" >/dev/null 2>&1; do
  i=$((i + 1)); [ $i -gt 30 ] && e2e_fail "Escape did not close the help window"; sleep 0.1
done
activate "$dialog"
e2e_key Escape
sleep 0.3
[ -z "$(xdotool search --onlyvisible --name "^Notes For The Day$" 2>/dev/null)" ] \
  || e2e_fail "the Notes dialog did not close"

# The window's own menu from the keyboard: About by its mnemonic.
activate "$WIN"
e2e_key shift+Tab                    # from the report view to the tabs
e2e_menu a shift+F10
about=$(e2e_window "^About Lumen Almanac$")
activate "$about"
e2e_key Return

# Left where it fits at scale 1 but not at twice the scale, then started at
# twice the scale.
activate "$WIN"
xdotool windowmove "$WIN" 300 200
sleep 0.5
kill -TERM "$ORRERY"
e2e_wait_exit "$ORRERY" 10
QT_SCALE_FACTOR=2 e2e_start_orrery
sleep 1
# The client's place on the screen, and the frame's left and top edges
# beside it (the right and bottom edges are taken as wide as the left).
info=$(xwininfo -id "$WIN")
field() { printf '%s\n' "$info" | awk -F: -v f="$1" '$1 ~ f { gsub(/ /, "", $2); print $2 }'; }
x=$(field "Absolute upper-left X"); y=$(field "Absolute upper-left Y")
fx=$(field "Relative upper-left X"); fy=$(field "Relative upper-left Y")
w=$(field "Width"); h=$(field "Height")
screen=$(xdpyinfo | awk '/dimensions:/ { print $2 }')
sw=${screen%x*}; sh=${screen#*x}
if [ $((x - fx)) -lt 0 ] || [ $((y - fy)) -lt 0 ] || [ $((x + w + fx)) -gt "$sw" ] || [ $((y + h + fx)) -gt "$sh" ]; then
  e2e_fail "the window at ${x},${y} ${w}x${h} (frame ${fx},${fy}) leaves the ${screen} screen"
fi
kill -TERM "$ORRERY"
e2e_wait_exit "$ORRERY" 10
echo "ok"
