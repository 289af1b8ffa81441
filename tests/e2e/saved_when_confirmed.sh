# What the user confirms is on disk when the confirming action returns: a
# note after the Notes dialog's Close, a place after Save, the options after
# leaving their page. Each run ends with SIGKILL, so no exit-time save can
# help. Esc after typing asks, and Save, Discard and Cancel do what they say.
. "$(dirname "$0")/lib.sh"
e2e_setup

today=$(date +%Y-%m-%d)

# Kills Orrery as a crash or a lost X server would.
kill_orrery() {
  kill -KILL "$ORRERY"
  e2e_wait_exit "$ORRERY" 10
}

notes_dialog() {
  e2e_focus "$WIN"
  e2e_click "$WIN" 60 200            # into the report view
  e2e_menu e Menu                    # its menu: Edit Notes...
  DIALOG=$(e2e_window "Notes For The Day")
  e2e_focus "$DIALOG"
}

dialog_open() { xdotool search --onlyvisible --name "Notes For The Day" >/dev/null 2>&1; }

# The Save / Discard / Cancel question over the Notes dialog; prints its id.
question() {
  i=0
  while :; do
    id=$(xdotool search --onlyvisible --name "^Lumen Almanac$" 2>/dev/null | grep -vx "$WIN" | tail -1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    i=$((i + 1)); [ $i -gt 50 ] && e2e_fail "no question over the Notes dialog"
    sleep 0.1
  done
}

# A note confirmed with Close.
e2e_start_orrery
notes_dialog
e2e_type "Confirmed with Close"
e2e_key Tab Tab Tab space            # annual notes, remind, Close
dialog_open && e2e_fail "the Notes dialog did not close"
kill_orrery
e2e_expect "$("$LUMEN_BIN/lumen" notes --date "$today")" "Confirmed with Close"

# Esc after typing asks. Cancel keeps the dialog and the typing, Discard
# closes without storing, Save (Enter) stores and closes.
e2e_start_orrery
notes_dialog
e2e_type " and more"
e2e_key Escape
ask=$(question)
e2e_focus "$ask"
e2e_key Escape                       # Cancel
dialog_open || e2e_fail "Cancel closed the Notes dialog"
e2e_focus "$DIALOG"
e2e_key Escape
ask=$(question)
e2e_focus "$ask"
e2e_key alt+d                        # Discard
sleep 0.3
dialog_open && e2e_fail "Discard did not close the Notes dialog"
notes=$("$LUMEN_BIN/lumen" notes --date "$today")
e2e_expect "$notes" "Confirmed with Close"
e2e_expect_not "$notes" "and more"

notes_dialog
e2e_key Escape                       # nothing typed: closes at once
dialog_open && e2e_fail "Esc with nothing typed did not close the Notes dialog"
notes_dialog
e2e_type "Saved from the question "
e2e_key Escape
ask=$(question)
e2e_focus "$ask"
e2e_key Return                       # Save
sleep 0.3
dialog_open && e2e_fail "Save did not close the Notes dialog"
kill_orrery
e2e_expect "$("$LUMEN_BIN/lumen" notes --date "$today")" "Saved from the question Confirmed with Close"

# A place stored with Save.
e2e_start_orrery
e2e_key ctrl+Tab ctrl+Tab            # the Places page
e2e_key alt+n                        # "&New"
dlg=$(e2e_window "Set Location of Interest")
e2e_focus "$dlg"
e2e_type "Porto"
e2e_key Return                       # Save into the unnamed Home
kill_orrery
e2e_expect "$("$LUMEN_BIN/lumen" places)" "$(printf '0\tPorto\t')"

# The options, once their page is left.
e2e_expect "$("$LUMEN_BIN/lumen" report)" "The Sun rises"
e2e_start_orrery
e2e_key ctrl+Tab ctrl+Tab ctrl+Tab   # the Options page
e2e_key alt+s                        # untick "&Sunrise/Sunset"
e2e_key alt+f                        # "&First Name:"
e2e_type "Ada"
e2e_focus "$WIN"
e2e_key ctrl+Tab                     # leave the page
kill_orrery
report=$("$LUMEN_BIN/lumen" report)
e2e_expect_not "$report" "The Sun rises"
e2e_expect "$report" " Ada!"
echo "saved when confirmed: ok"
