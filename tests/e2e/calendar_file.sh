# Opening a calendar file with Orrery, as a file manager does through the
# menu entry (Orrery FILE): a first start lists what the import would add
# and adds nothing until Import; a later start while Orrery runs hands the
# file to the running Orrery and ends; Import imports it, and the notes
# keep it after Orrery closes.
. "$(dirname "$0")/lib.sh"
e2e_setup

calendar="$E2E_DIR/birthdays.ics"
printf '%s\r\n' BEGIN:VCALENDAR VERSION:2.0 PRODID:-//e2e//EN \
  BEGIN:VEVENT UID:walk@e2e 'DTSTART;VALUE=DATE:20270614' 'SUMMARY:Lantern walk' END:VEVENT \
  BEGIN:VEVENT UID:ada@e2e 'DTSTART;VALUE=DATE:19900302' RRULE:FREQ=YEARLY 'SUMMARY:Ada birthday' END:VEVENT \
  END:VCALENDAR >"$calendar"

# The first start with the file: its dry run, then Cancel.
e2e_start_orrery "$calendar"
dialog=$(e2e_window "Import Calendar File")
e2e_focus "$dialog"
sleep 1
e2e_key Escape
sleep 0.5
[ -z "$(xdotool search --onlyvisible --name "Import Calendar File" 2>/dev/null)" ] ||
  e2e_fail "Esc did not close the import window"
e2e_expect "$("$LUMEN_BIN/lumen" notes --date 2027-06-14)" "(none)"

# A later start hands the file over and ends; Import (the default button).
"$LUMEN_BIN/Orrery" "$calendar" >"$E2E_DIR/second.log" 2>&1 &
second=$!
e2e_wait_exit "$second"
wait "$second" || e2e_fail "the second start failed: $(cat "$E2E_DIR/second.log")"
dialog=$(e2e_window "Import Calendar File")
e2e_focus "$dialog"
sleep 1
e2e_key Return
i=0
until "$LUMEN_BIN/lumen" notes --date 2027-06-14 | grep -q "Lantern walk"; do
  i=$((i + 1)); [ $i -gt 100 ] && e2e_fail "Import added nothing"
  sleep 0.1
done
e2e_key Escape
e2e_close_orrery
e2e_expect "$("$LUMEN_BIN/lumen" notes --date 2027-06-14)" "Lantern walk"
e2e_expect "$("$LUMEN_BIN/lumen" notes --date 2028-03-02)" "Ada birthday"
echo "calendar file: ok"
