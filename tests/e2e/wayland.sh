# Orrery and Adagio on Wayland, on a headless weston of the test's own:
# their windows take a maximized state the compositor configures (the
# maximize asked for through Qt), a note typed in the maximized Notes dialog
# and confirmed is on disk, positions are neither saved nor restored, and
# the window menu has no Move or Size (wayland_ui_tests, in process); then
# the programs themselves start, stay up, a second start hands over and
# ends, Orrery opens maximized as an X11 session left it and keeps that
# session's position. Skipped without weston or Qt's Wayland plugin.
. "$(dirname "$0")/lib.sh"
: "${LUMEN_TESTS:?LUMEN_TESTS must name the folder of the test programs}"
e2e_sandbox
e2e_wayland_compositor

"$LUMEN_TESTS/wayland_ui_tests" >"$E2E_DIR/wayland_ui_tests.log" 2>&1 \
  || { tail -40 "$E2E_DIR/wayland_ui_tests.log" >&2; e2e_fail "wayland_ui_tests failed"; }
grep -q "SKIPPED" "$E2E_DIR/wayland_ui_tests.log" && e2e_fail "wayland_ui_tests did not run on Wayland"

alive() { kill -0 "$1" 2>/dev/null || { tail -20 "$2" >&2; e2e_fail "$3 ended"; }; }

# Left maximized by an X11 session at 100,100.
pos='HKEY_CURRENT_USER\Software\Vantrel Software\Lumen Almanac\Orrery\WindowPos'
printf '%s\n' 'Windows Registry Editor Version 5.00' '' "[$pos]" '"flags"=dword:00000000' \
  '"Cmd"=dword:00000003' '"left"=dword:00000064' '"top"=dword:00000064' \
  '"right"=dword:000002bc' '"bottom"=dword:000001f4' | "$LUMEN_BIN/lumen" reg import - >/dev/null

WAYLAND_DEBUG=client e2e_start Orrery
ORRERY=$E2E_PID
log="$E2E_DIR/Orrery.log"
# Asked for, configured by the compositor (state 1: maximized) and taken.
e2e_wayland_wait "$log" 'xdg_toplevel@[0-9]+\.set_maximized\(\)'
e2e_wayland_wait "$log" 'xdg_toplevel@[0-9]+\.configure\([1-9][0-9]*, [1-9][0-9]*, array\[[0-9]+\]\)'
e2e_wayland_wait "$log" 'xdg_surface@[0-9]+\.ack_configure'
sleep 1
alive "$ORRERY" "$log" "Orrery"

# A second start with an activation token hands over and ends.
XDG_ACTIVATION_TOKEN=lumen-e2e-token "$LUMEN_BIN/Orrery" >"$E2E_DIR/Orrery2.log" 2>&1 \
  || e2e_fail "Orrery's second start did not end with status 0"
alive "$ORRERY" "$log" "Orrery after the second start"

# The session ends: the state is saved, the X11 position kept.
kill -TERM "$ORRERY"
e2e_wait_exit "$ORRERY" 10
saved=$("$LUMEN_BIN/lumen" reg export "$pos")
for line in '"left"=dword:00000064' '"top"=dword:00000064' '"right"=dword:000002bc' \
  '"bottom"=dword:000001f4' '"Cmd"=dword:00000003'; do
  e2e_expect "$saved" "$line"
done

WAYLAND_DEBUG=client e2e_start Adagio
ADAGIO=$E2E_PID
e2e_wayland_wait "$E2E_DIR/Adagio.log" 'xdg_surface@[0-9]+\.ack_configure'
sleep 1
alive "$ADAGIO" "$E2E_DIR/Adagio.log" "Adagio"
XDG_ACTIVATION_TOKEN=lumen-e2e-token "$LUMEN_BIN/Adagio" >"$E2E_DIR/Adagio2.log" 2>&1 \
  || e2e_fail "Adagio's second start did not end with status 0"
alive "$ADAGIO" "$E2E_DIR/Adagio.log" "Adagio after the second start"
kill -TERM "$ADAGIO"
e2e_wait_exit "$ADAGIO" 10
echo "ok"
