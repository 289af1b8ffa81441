#!/usr/bin/env python3
"""Changes one event of an iCalendar file with Python's icalendar package,
as another calendar program would: edit_ical.py IN OUT UID TEXT gives the
event UID the description TEXT (its first line the summary) and a higher
SEQUENCE, and writes the calendar to OUT.
"""
import sys

import icalendar


def main():
    source, target, uid, text = sys.argv[1:5]
    with open(source, "rb") as f:
        calendar = icalendar.Calendar.from_ical(f.read())
    found = False
    for event in calendar.walk("VEVENT"):
        if str(event.get("uid")) != uid:
            continue
        found = True
        for name in ("summary", "description", "sequence"):
            if name in event:
                del event[name]
        event.add("summary", text.split("\n")[0])
        event.add("description", text)
        event.add("sequence", 1)
    if not found:
        print("no event " + uid, file=sys.stderr)
        return 1
    with open(target, "wb") as f:
        f.write(calendar.to_ical())
    return 0


if __name__ == "__main__":
    sys.exit(main())
