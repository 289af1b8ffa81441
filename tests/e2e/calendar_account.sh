# The Calendar Account dialog as a user works it: opened from the window
# menu, the address, user name and password typed, background sync ticked,
# OK. The account is set up (the password in the keyring, in no settings
# file) and the sync that follows brings a server's event into the notes.
# Runs on a private session bus with an unlocked GNOME Keyring.
if [ -z "${E2E_IN_KEYRING:-}" ]; then
  E2E_IN_KEYRING=1 exec sh "$(dirname "$0")/../ui/with_keyring.sh" sh "$0" "$@"
fi
. "$(dirname "$0")/lib.sh"
e2e_setup

# A Radicale with an event of another calendar program; its input held open
# on descriptor 4, whose end stops it.
mkfifo "$E2E_DIR/server.in"
/usr/bin/python3 "$(dirname "$0")/../ui/radicale_server.py" "$E2E_DIR/server" \
  <"$E2E_DIR/server.in" >"$E2E_DIR/server.out" &
server=$!
E2E_PIDS="${E2E_PIDS:-} $server"
exec 4>"$E2E_DIR/server.in"
answers() { wc -l <"$E2E_DIR/server.out"; }
i=0
until [ "$(answers)" -ge 1 ]; do
  i=$((i + 1)); [ $i -gt 300 ] && e2e_fail "radicale did not start"
  sleep 0.1
done
url=$(head -1 "$E2E_DIR/server.out")
printf 'put 20270614 Lantern walk\n' >&4
until [ "$(answers)" -ge 2 ]; do sleep 0.1; done

e2e_start_orrery
e2e_menu l alt+space
dialog=$(e2e_window "Calendar Account")
e2e_focus "$dialog"
e2e_type "$url"
e2e_key Tab
e2e_type alice
e2e_key Tab
e2e_type "wonder land"
e2e_key alt+s
[ -n "${E2E_SHOTS:-}" ] && import -window root "$E2E_SHOTS/calendar_account.png"
e2e_key Return
i=0
until "$LUMEN_BIN/lumen" notes --date 2027-06-14 | grep -q "Lantern walk"; do
  i=$((i + 1)); [ $i -gt 300 ] && e2e_fail "no sync brought the event: $("$LUMEN_BIN/lumen" sync status 2>&1)"
  sleep 0.1
done
[ -z "$(xdotool search --onlyvisible --name "Calendar Account" 2>/dev/null)" ] ||
  e2e_fail "OK did not close the window"
e2e_expect "$("$LUMEN_BIN/lumen" sync status)" "Password: in the Secret Service"
if grep -rqF "wonder land" "$LUMEN_REGISTRY_DIR" "$E2E_DIR/notes"; then
  e2e_fail "the password is in a file"
fi
[ -n "${E2E_SHOTS:-}" ] && import -window root "$E2E_SHOTS/after_ok.png"
e2e_close_orrery
exec 4>&-
wait "$server" || true
echo "calendar account: ok"
