#!/usr/bin/env python3
"""Reads an iCalendar file with Python's icalendar package, an independent
reader. Fails on any warning or parse error, on a line over 75 octets and on
a line end other than CR LF. Prints one line per event:
UID|start|RRULE|RECURRENCE-ID|summary|description|alarm trigger
"""
import sys
import warnings

warnings.simplefilter("error")
import icalendar  # noqa: E402


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    problems = []
    lines = data.split(b"\r\n")
    if lines[-1] != b"":
        problems.append("the file does not end with CR LF")
    for n, line in enumerate(lines[:-1], 1):
        if len(line) > 75:
            problems.append("line %d has %d octets" % (n, len(line)))
        if b"\n" in line or b"\r" in line:
            problems.append("line %d has a bare line end" % n)
    calendar = icalendar.Calendar.from_ical(data)
    for component in calendar.walk():
        for prop, error in component.errors:
            problems.append("%s %s: %s" % (component.name, prop, error))
    for event in calendar.walk("VEVENT"):
        start = event.get("dtstart")
        rrule = event.get("rrule")
        recurrence = event.get("recurrence-id")
        alarms = [str(a.get("trigger").dt) for a in event.walk("VALARM")]
        print("|".join([
            str(event.get("uid")),
            start.dt.isoformat() if start else "",
            rrule.to_ical().decode() if rrule else "",
            recurrence.dt.isoformat() if recurrence else "",
            str(event.get("summary")),
            str(event.get("description")).replace("\n", "\\n"),
            ",".join(alarms),
        ]))
    for p in problems:
        print("problem: " + p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
