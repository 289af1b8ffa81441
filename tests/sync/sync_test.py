#!/usr/bin/env python3
"""lumen sync against a real Radicale: both directions, updates and
deletions, a conflict, idempotence, two profiles converging, failures."""
import datetime
import os
import random
import re
import signal
import subprocess
import time

import fixture
import icalendar
from fixture import SyncCase, main

DATED = "notes-{}-dated@lumen-almanac.example"
ANNUAL = "notes-{}-annual@lumen-almanac.example"


class BothWays(SyncCase):
    def test_notes_become_events_any_client_reads(self):
        self.a.set("2027-01-15", dated="Dentist 10:00\nbring the card", remind=1)
        self.a.set("2027-05-01", annual="Mum's birthday")
        self.sync(self.a, "2 sent, 0 received, 0 removed, 0 merged")
        events = self.events()
        dated = events[DATED.format("20270115")]
        self.assertEqual(str(dated["SUMMARY"]), "Dentist 10:00")
        self.assertEqual(str(dated["DESCRIPTION"]), "Dentist 10:00\nbring the card")
        self.assertEqual(dated.decoded("DTSTART").isoformat(), "2027-01-15")
        self.assertEqual(len(list(dated.walk("VALARM"))), 1)
        annual = events[ANNUAL.format("0501")]
        self.assertEqual(str(annual["SUMMARY"]), "Mum's birthday")
        self.assertEqual(annual["RRULE"]["FREQ"], ["YEARLY"])
        self.assertEqual(list(annual.walk("VALARM")), [])

    def test_events_of_other_clients_become_notes_and_are_not_sent_back(self):
        self.a.set("2027-02-03", dated="Own line")
        self.a.set("2027-02-04", dated="Prepare slides")
        cases = [  # uid, event, date, kind, line
            ("allday@test", "DTSTART;VALUE=DATE:20270203\r\nSUMMARY:Holiday\r\n",
             "2027-02-03", "dated", "Holiday"),
            ("timed@test", "DTSTART:20270204T091500Z\r\nDTEND:20270204T100000Z\r\n"
             "SUMMARY:Standup\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\n"
             "TRIGGER:-P2D\r\nEND:VALARM\r\n", "2027-02-04", "dated", "09:15–10:00 Standup"),
            ("yearly@test", "DTSTART;VALUE=DATE:20000710\r\nRRULE:FREQ=YEARLY\r\n"
             "SUMMARY:Anniversary\r\n", "2027-07-10", "annual", "Anniversary"),
        ]
        for uid, body, *_ in cases:
            self.put(uid, body)
        r = self.sync(self.a, "2 sent, 3 received")
        for uid, body, date, kind, line in cases:
            with self.subTest(uid):
                lines = self.a.dated(date) if kind == "dated" else self.a.annual(date)
                self.assertIn(line, lines)
        self.assertIn("Remind: 1", self.a.run(["notes", "--date", "2027-02-04"]).stdout)
        self.assertEqual(self.a.dated("2027-02-03"), ["Own line", "Holiday"])
        # The day's own event carries its own line only.
        own = self.events()[DATED.format("20270203")]
        self.assertEqual(str(own["DESCRIPTION"]), "Own line")
        # The flag an alarm of theirs set rides on the day's own event.
        self.assertEqual(len(list(self.events()[DATED.format("20270204")].walk("VALARM"))), 1)
        self.assertEqual(len(self.events()), 5)
        self.sync(self.a, "0 sent, 0 received, 0 removed, 0 merged")
        del r

    def test_a_years_flag_on_an_annual_note_travels_as_a_fixed_time_alarm(self):
        def alarms(uid):
            return sorted(a.decoded("TRIGGER").strftime("%Y-%m-%d %H:%M")
                          for a in self.events()[uid].walk("VALARM"))

        def flagged(date):
            return "Remind: 1" in self.a.run(["notes", "--date", date], check=True).stdout

        annual = ANNUAL.format("0501")
        self.a.set("2027-05-01", annual="Mum's birthday")
        self.sync(self.a, "1 sent")
        # 2027's flag alone: --remind sets the annual flag too, which 2028's clears.
        self.a.set("2027-05-01", remind=1)
        self.a.set("2028-05-01", remind=0)
        self.assertIn("Pending local changes: 1\n  annual 05-01",
                      self.a.run(["sync", "status"], check=True).stdout)
        self.sync(self.a, "1 sent, 0 received")
        self.assertEqual(alarms(annual), ["2027-04-26 00:00"])
        self.sync(self.a, "0 sent, 0 received, 0 removed, 0 merged")
        # Another client flags 2029's day on the yearly event, and a yearly
        # event of its own with an alarm at a fixed time.
        own = self.event_object(annual)
        vevent = own.icalendar_instance.walk("VEVENT")[0]
        alarm = icalendar.Alarm()
        alarm.add("ACTION", "DISPLAY")
        alarm.add("DESCRIPTION", "Mum")
        alarm.add("TRIGGER", datetime.datetime(2029, 4, 26, tzinfo=datetime.timezone.utc))
        vevent.add_component(alarm)
        own.save()
        self.put("yearly@test", "DTSTART;VALUE=DATE:20000710\r\nRRULE:FREQ=YEARLY\r\n"
                 "SUMMARY:Anniversary\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\n"
                 "TRIGGER;VALUE=DATE-TIME:20270705T000000Z\r\nEND:VALARM\r\n")
        self.sync(self.a, "0 sent, 2 received")
        self.assertEqual([flagged(d) for d in ["2027-05-01", "2028-05-01", "2029-05-01",
                                               "2027-07-10", "2028-07-10"]],
                         [True, False, True, True, False])
        self.sync(self.a, "0 sent, 0 received, 0 removed, 0 merged")
        # Cleared here, gone there; the other year's stays.
        self.a.set("2027-05-01", remind=0)
        self.sync(self.a, "1 sent, 0 received")
        self.assertEqual(alarms(annual), ["2029-04-26 00:00"])

    def test_dry_run_writes_nothing(self):
        self.a.set("2027-03-01", dated="Planned")
        self.put("x@test", "DTSTART;VALUE=DATE:20270302\r\nSUMMARY:Theirs\r\n")
        before, writes = self.a.files(), len(self.server.writes())
        r = self.sync(self.a, "Dry run", "--dry-run")
        self.assertIn("would send 2027-03-01", r.stdout)
        self.assertIn("would receive 2027-03-02", r.stdout)
        self.assertEqual(self.a.files(), before)
        self.assertEqual(len(self.server.writes()), writes)
        self.assertEqual(self.a.dated("2027-03-02"), [])

    def test_status_shows_account_last_sync_and_pending_changes(self):
        out = self.a.run(["sync", "status"], check=True).stdout
        self.assertIn("Last sync: never", out)
        self.a.set("2027-03-01", dated="One")
        self.sync(self.a)
        self.a.set("2027-03-02", dated="Two")
        out = self.a.run(["sync", "status"], check=True).stdout
        self.assertIn("User: alice", out)
        self.assertIn("Pending local changes: 1\n  2027-03-02", out)
        self.assertNotIn("wonder", out)


class UpdatesAndRemovals(SyncCase):
    def test_local_changes_update_and_delete_events(self):
        self.a.set("2027-04-01", dated="First")
        self.a.set("2027-04-02", dated="Second")
        self.a.set("2027-04-03", annual="Yearly")
        self.sync(self.a, "3 sent")
        self.a.set("2027-04-01", dated="First, changed")
        self.a.set("2027-04-02", dated="")
        self.a.set("2027-04-03", annual="")
        self.sync(self.a, "1 sent, 0 received, 2 removed")
        events = self.events()
        self.assertEqual(set(events), {DATED.format("20270401")})
        self.assertEqual(str(events[DATED.format("20270401")]["DESCRIPTION"]), "First, changed")

    def test_server_changes_replace_and_remove_exactly_their_lines(self):
        self.a.set("2027-05-05", dated="Mine")
        self.a.set("2027-05-06", dated="Kept")
        self.put("meet@test", "DTSTART;VALUE=DATE:20270505\r\nSUMMARY:Meeting\r\n")
        self.put("gone@test", "DTSTART;VALUE=DATE:20270505\r\nSUMMARY:Cancelled soon\r\n")
        self.sync(self.a)
        self.assertEqual(self.a.dated("2027-05-05"), ["Mine", "Meeting", "Cancelled soon"])
        self.put("meet@test", "DTSTART;VALUE=DATE:20270505\r\nSUMMARY:Meeting moved\r\n")
        self.event_object("gone@test").delete()
        # Another client edits and deletes the notes' own events.
        own = self.event_object(DATED.format("20270505"))
        vevent = own.icalendar_instance.walk("VEVENT")[0]
        vevent["SUMMARY"] = vevent["DESCRIPTION"] = "Mine, edited elsewhere"
        own.save()
        self.event_object(DATED.format("20270506")).delete()
        self.sync(self.a)
        self.assertEqual(self.a.dated("2027-05-05"), ["Mine, edited elsewhere", "Meeting moved"])
        self.assertEqual(self.a.dated("2027-05-06"), [])
        self.assertEqual(str(self.events()[DATED.format("20270505")]["DESCRIPTION"]),
                         "Mine, edited elsewhere")
        self.sync(self.a, "0 sent, 0 received, 0 removed, 0 merged")

    def test_repeating_events_of_others_are_read_again_when_the_window_moves(self):
        self.proxy_a = self.proxy()
        self.a = self.profile("w", url=self.proxy_a.url)
        self.put("weekly@test", "DTSTART;VALUE=DATE:20261214\r\nRRULE:FREQ=WEEKLY;COUNT=60\r\n"
                 "SUMMARY:Choir\r\n")
        self.put("once@test", "DTSTART;VALUE=DATE:20270301\r\nSUMMARY:Once\r\n")
        self.sync(self.a)
        self.assertEqual(self.a.dated("2026-12-21"), ["Choir"])
        state = os.path.join(self.a.notes, "Sync.txt")
        with open(state) as f:
            text = f.read()
        self.assertIn("\nwindow\t", text)
        # As if the last sync was long ago: the series is read again, the rest not.
        with open(state, "w") as f:
            f.write(re.sub(r"\nwindow\t[^\n]*", "\nwindow\t2000-01-01", text))
        seen = len(self.proxy_a.requests)
        self.sync(self.a, "0 sent, 0 received, 0 removed, 0 merged")
        reads = [body for method, _, _, body in self.proxy_a.requests[seen:]
                 if "calendar-multiget" in body]
        self.assertEqual(len(reads), 1, reads)
        self.assertIn("weekly", reads[0])
        self.assertNotIn("once", reads[0])
        self.assertEqual(self.a.dated("2026-12-21"), ["Choir"])
        with open(state) as f:
            self.assertIn("\nwindow\t" + datetime.datetime.utcnow().strftime("%Y-%m-%d") + "\n",
                          f.read())


class Conflict(SyncCase):
    def test_a_day_changed_on_both_sides_is_merged_line_by_line(self):
        self.a.set("2027-06-01", dated="Buy milk\nCall Bob\nPay rent")
        self.sync(self.a)
        own = self.event_object(DATED.format("20270601"))
        own.icalendar_instance.walk("VEVENT")[0]["DESCRIPTION"] = \
            "Buy milk\nCall Bob at 5\nPay rent\nWater plants"
        own.save()
        self.a.set("2027-06-01", dated="Buy oat milk\nCall Bob\nPay rent\nRead")
        self.sync(self.a, "1 merged")
        lines = self.a.dated("2027-06-01")
        for line in ["Buy oat milk", "Call Bob at 5", "Pay rent", "Water plants", "Read"]:
            self.assertIn(line, lines)
        self.assertNotIn("Buy milk", lines)
        self.assertEqual(len(lines), len(set(lines)))
        self.assertEqual(str(self.events()[DATED.format("20270601")]["DESCRIPTION"]),
                         "\n".join(lines))


class Idempotence(SyncCase):
    def test_a_sync_without_changes_writes_nothing_anywhere(self):
        for day in range(1, 21):
            self.a.set(f"2027-08-{day:02d}", dated=f"Note {day}")
        self.a.set("2027-08-01", annual="Yearly")
        self.put("other@test", "DTSTART;VALUE=DATE:20270802\r\nSUMMARY:Theirs\r\n")
        self.sync(self.a, "21 sent, 1 received")
        files, stored, writes = self.a.files(), self.server.stored(), len(self.server.writes())
        with open(self.server.log) as log:
            requests = len(list(log))
        time.sleep(0.05)
        self.sync(self.a, "0 sent, 0 received, 0 removed, 0 merged")
        self.assertEqual(self.a.files(), files)
        self.assertEqual(self.server.stored(), stored)
        self.assertEqual(len(self.server.writes()), writes)
        with open(self.server.log) as log:
            new = [line for line in list(log)[requests:] if "request for" in line]
        self.assertEqual(len(new), 1, new)
        self.assertIn("REPORT request", new[0])


class Protocol(SyncCase):
    """What the sync asks of servers that offer sync-collection (RFC 6578),
    only a getctag, or neither: Radicale behind a proxy that hides them."""

    ERROR = ('<?xml version="1.0"?><d:error xmlns:d="DAV:">'
             '<d:supported-report/></d:error>')

    def offering(self, offers):
        def before(request):
            method, _, _, body = request
            if offers != "sync" and method == "REPORT" and "sync-collection" in body:
                return 403, self.ERROR

        def after(request, status, body):
            if request[0] != "PROPFIND":
                return body
            if offers != "sync":
                body = re.sub(r"<((?:\w+:)?)supported-report>(?:(?!</\1supported-report>).)*?"
                              r"sync-collection.*?</\1supported-report>", "", body, flags=re.S)
            if not offers:
                body = re.sub(r"<((?:\w+:)?)(getctag|sync-token)\b[^>]*?(/>|>.*?</\1\2>)", "",
                              body, flags=re.S)
            return body
        return before, after

    def test_no_change_is_one_request_and_changes_are_fetched_together(self):
        multiget = "REPORT 1 calendar-multiget"
        cases = [  # offers, the request of a sync without changes, then with some
            ("sync", ["REPORT 0 sync-collection"], ["REPORT 0 sync-collection", multiget]),
            ("ctag", ["PROPFIND 0 propfind"],
             ["PROPFIND 0 propfind", "PROPFIND 1 propfind", multiget]),
            ("", ["PROPFIND 1 propfind"], ["PROPFIND 1 propfind", multiget]),
        ]
        self.put("theirs@test", "DTSTART;VALUE=DATE:20270301\r\nSUMMARY:Theirs\r\n")
        for i, (offers, quiet, changed) in enumerate(cases):
            with self.subTest(offers or "neither"):
                proxy = self.proxy(*self.offering(offers))
                p = self.profile(f"p{i}", url=proxy.url)
                p.set(f"2027-03-1{i}", dated=f"Mine {i}")
                self.sync(p)
                seen, files = len(proxy.requests), p.files()
                self.sync(p, "0 sent, 0 received, 0 removed, 0 merged")
                self.assertEqual(proxy.since(seen), quiet)
                self.assertEqual(p.files(), files)
                # Another client adds an event and changes one.
                self.put(f"new{i}@test", f"DTSTART;VALUE=DATE:2027041{i}\r\nSUMMARY:New\r\n")
                self.put("theirs@test", f"DTSTART;VALUE=DATE:20270301\r\nSUMMARY:Theirs {i}\r\n")
                seen = len(proxy.requests)
                self.sync(p, "0 sent, 2 received, 0 removed, 0 merged")
                self.assertEqual(proxy.since(seen), changed)
                self.assertEqual(p.dated(f"2027-04-1{i}"), ["New"])
                self.assertEqual(p.dated("2027-03-01"), [f"Theirs {i}"])
                seen = len(proxy.requests)
                self.sync(p, "0 sent, 0 received, 0 removed, 0 merged")
                self.assertEqual(proxy.since(seen), quiet)

    def test_an_expired_sync_token_lists_the_calendar_again(self):
        proxy = self.proxy()
        p = self.profile("p", url=proxy.url)
        p.set("2027-03-10", dated="Mine")
        self.put("theirs@test", "DTSTART;VALUE=DATE:20270301\r\nSUMMARY:Theirs\r\n")
        self.sync(p, "1 sent, 1 received")
        state = os.path.join(p.notes, "Sync.txt")
        with open(state) as f:
            text = f.read()
        with open(state, "w") as f:
            f.write(re.sub(r"\ntoken\tsync [^\n]*", "\ntoken\tsync http://radicale.org/ns/sync/"
                           + "0" * 64, text))
        self.event_object("theirs@test").delete()
        seen = len(proxy.requests)
        self.sync(p, "0 sent, 0 received, 1 removed, 0 merged")
        self.assertEqual(proxy.since(seen), ["REPORT 0 sync-collection"] * 2)
        self.assertEqual(p.dated("2027-03-01"), [])
        self.assertEqual(p.dated("2027-03-10"), ["Mine"])

class Batches(SyncCase):
    """Changed events read together (calendar-multiget), each still skipped
    and reported on its own when it cannot be read."""

    def test_an_event_too_large_to_read_is_skipped_and_the_rest_received(self):
        for n in range(5):
            self.put(f"e{n}@test", f"DTSTART;VALUE=DATE:2027010{n + 1}\r\nSUMMARY:Event {n}\r\n")
        self.put("big@test", "DTSTART;VALUE=DATE:20270110\r\nSUMMARY:Big\r\n")

        def before(request):
            # Any reply that holds the big event is larger than lumen takes.
            if "calendar-multiget" in request[3] and "big" in request[3]:
                return 207, " " * (65 << 20)
        proxy = self.proxy(before=before)
        p = self.profile("p", url=proxy.url)
        r = self.sync(p, "0 sent, 5 received")
        self.assertRegex(r.stdout, r"Skipped: http://\S*big\S*: larger than 64 MiB")
        self.assertEqual(p.dated("2027-01-05"), ["Event 4"])
        self.assertEqual(p.dated("2027-01-10"), [])
        r = self.sync(p, "0 sent, 0 received, 0 removed, 0 merged")
        self.assertNotIn("Skipped", r.stdout)

    def test_an_event_a_reply_leaves_out_is_read_alone_and_not_forgotten(self):
        for n in range(3):
            self.put(f"e{n}@test", f"DTSTART;VALUE=DATE:2027020{n + 1}\r\nSUMMARY:Event {n}\r\n")

        def after(request, status, body):
            # The multiget's reply drops the response of e1.
            if "calendar-multiget" not in request[3]:
                return body
            return re.sub(r"<((?:\w+:)?)response>(?:(?!</\1response>).)*?e1(?:(?!</\1response>)"
                          r".)*?</\1response>", "", body, flags=re.S)
        proxy = self.proxy(after=after)
        p = self.profile("p", url=proxy.url)
        seen = len(proxy.requests)
        self.sync(p, "0 sent, 3 received")
        self.assertIn("GET", [m for m, *_ in proxy.requests[seen:]])
        self.assertEqual(p.dated("2027-02-02"), ["Event 1"])
        # Known with its ETag: its deletion on the server removes its line.
        self.event_object("e1@test").delete()
        self.sync(p, "0 sent, 0 received, 1 removed, 0 merged")
        self.assertEqual(p.dated("2027-02-02"), [])

    def test_many_changed_events_are_read_in_batches(self):
        for n in range(130):
            day = datetime.date(2027, 1, 1) + datetime.timedelta(days=n)
            self.put(f"e{n}@test", f"DTSTART;VALUE=DATE:{day:%Y%m%d}\r\nSUMMARY:Event {n}\r\n")

        def after(request, status, body):
            # One event of the reply is no iCalendar text.
            return re.sub(r"BEGIN:VCALENDAR(?:(?!END:VCALENDAR).)*UID:e5@test.*?END:VCALENDAR",
                          "this is no calendar", body, flags=re.S)
        proxy = self.proxy(after=after)
        p = self.profile("p", url=proxy.url)
        seen = len(proxy.requests)
        r = self.sync(p, "0 sent, 129 received")
        self.assertEqual(proxy.since(seen).count("REPORT 1 calendar-multiget"), 2)
        self.assertEqual(p.dated("2027-05-10"), ["Event 129"])
        self.assertEqual(p.dated("2027-01-06"), [])
        self.assertRegex(r.stdout, r"Skipped: http://\S*/e5")


class PreconditionFailed(SyncCase):
    def test_a_412_re_reads_and_merges_and_overwrites_nothing(self):
        theirs = ["Buy milk", "Call Bob at 5", "Pay rent", "Water plants"]
        cases = [  # the request refused, the day's notes here, what the sync did, the lines
            ("PUT", "Buy milk\nCall Bob today\nPay rent", "1 sent, 1 received, 0 removed",
             theirs + ["Call Bob today"]),
            # Cleared here, changed there: the change overlaps the cleared
            # lines, so the merge keeps the server's text whole.
            ("DELETE", "", "0 sent, 1 received, 0 removed", theirs),
        ]
        for n, (method, local, did, merged) in enumerate(cases):
            with self.subTest(method):
                day = f"2027-06-0{n + 1}"
                uid = DATED.format(day.replace("-", ""))
                proxy = self.proxy()
                p = self.profile(f"p{n}", url=proxy.url)
                p.set(day, dated="Buy milk\nCall Bob\nPay rent")
                self.sync(p, "1 sent")
                changed = []

                def before(request, method=method, uid=uid, changed=changed):
                    # Another client changes the event just before lumen's
                    # conditional request for it reaches the server.
                    if request[0] == method and uid.split("@")[0] in request[1] and not changed:
                        own = self.event_object(uid)
                        own.icalendar_instance.walk("VEVENT")[0]["DESCRIPTION"] = \
                            "\n".join(theirs)
                        own.save()
                        changed.append(request[1])
                proxy.before = before
                p.set(day, dated=local)
                self.sync(p, did + ", 1 merged")
                with open(self.server.log) as log:
                    refused = [line for line in log if f"{method} response" in line
                               and " 412 " in line]
                self.assertEqual((len(changed), len(refused)), (1, 1), refused)
                lines = p.dated(day)
                self.assertEqual(sorted(lines), sorted(merged))
                self.assertEqual(str(self.events()[uid]["DESCRIPTION"]), "\n".join(lines))
                writes, files = len(self.server.writes()), p.files()
                self.sync(p, "0 sent, 0 received, 0 removed, 0 merged")
                self.assertEqual((len(self.server.writes()), p.files()), (writes, files))


class Convergence(SyncCase):
    def test_two_profiles_end_with_the_same_notes_in_any_order(self):
        b = self.profile("b")
        self.a.set("2027-09-01", dated="From A")
        self.a.set("2027-09-03", dated="Shared\nA's line")
        b.set("2027-09-02", dated="From B")
        b.set("2027-09-03", dated="Shared\nB's line")
        b.set("2027-09-04", annual="B's birthday")
        self.put("foreign@test", "DTSTART;VALUE=DATE:20270903\r\nSUMMARY:Foreign\r\n")
        for p in [b, self.a, b, self.a]:
            self.sync(p)
        for date in ["2027-09-01", "2027-09-02", "2027-09-03", "2027-09-04"]:
            with self.subTest(date):
                self.assertEqual(self.a.dated(date), b.dated(date))
                self.assertEqual(self.a.annual(date), b.annual(date))
        day = self.a.dated("2027-09-03")
        self.assertEqual(sorted(day), sorted(["Shared", "A's line", "B's line", "Foreign"]))
        self.assertEqual(len(self.events()), 5)  # events() fails on a UID twice
        for p in [self.a, b]:
            self.sync(p, "0 sent, 0 received, 0 removed, 0 merged")

    def test_two_syncs_of_one_profile_at_once_double_nothing(self):
        for day in range(1, 21):
            self.a.set(f"2028-01-{day:02d}", dated=f"Local {day}")
            self.put(f"f{day}@test", f"DTSTART;VALUE=DATE:202801{day:02d}\r\nSUMMARY:Theirs {day}\r\n")
        procs = [subprocess.Popen([os.environ["LUMEN_BIN"], "sync"], env=self.a.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                 for _ in range(3)]
        for proc in procs:
            out, err = proc.communicate(timeout=50)
            self.assertEqual(proc.returncode, 0, out + err)
        for day in range(1, 21):
            self.assertEqual(self.a.dated(f"2028-01-{day:02d}"), [f"Local {day}", f"Theirs {day}"])
        self.assertEqual(len(self.events()), 40)
        self.sync(self.a, "0 sent, 0 received, 0 removed, 0 merged")


class Failures(SyncCase):
    def test_failures_are_named_and_change_nothing(self):
        self.a.set("2027-10-01", dated="Safe")
        bad = self.profile("bad", setup=False)
        r = bad.setup(self.server.url, password="wrong")
        self.assertEqual(r.returncode, 1)
        self.assertIn("refused the user name or password (401)", r.stderr)
        r = bad.sync()
        self.assertEqual(r.returncode, 1)
        self.assertIn("no calendar account is set up", r.stderr)
        r = bad.setup(self.server.url + "alice/nothing-here/")
        self.assertEqual(r.returncode, 1)
        self.assertIn("404", r.stderr)
        r = bad.run(["sync", "setup", "http://192.0.2.1/dav/", "--password-command", "true"])
        self.assertEqual(r.returncode, 1)
        self.assertIn("not encrypted", r.stderr)
        self.assertEqual(bad.run(["sync", "--bogus"]).returncode, 2)
        self.assertEqual(bad.run(["sync", "setup"]).returncode, 2)

        files = self.a.files()
        self.server.stop()
        r = self.a.sync()
        self.assertEqual(r.returncode, 1)
        self.assertIn("server unreachable", r.stderr)
        self.assertEqual(self.a.files(), files)
        self.server.start()
        self.sync(self.a, "1 sent")

    def test_a_certificate_no_ca_vouches_for_is_refused(self):
        tls = fixture.Radicale(os.path.join(self.dir, "tls"), tls=True)
        self.addCleanup(tls.stop)
        p = self.profile("tls", setup=False)
        r = p.setup(tls.url)
        self.assertEqual(r.returncode, 1, r.stdout)
        self.assertIn("TLS", r.stderr)
        self.assertIn("https://127.0.0.1", tls.url)


class Interrupted(SyncCase):
    def test_a_sync_killed_at_any_moment_loses_and_doubles_nothing(self):
        b = self.profile("b")
        for day in range(1, 41):
            self.a.set(f"2027-11-{day % 28 + 1:02d}" if day > 28 else f"2027-12-{day:02d}",
                       dated=f"A {day}")
        for day in range(1, 16):
            b.set(f"2027-12-{day:02d}", dated=f"B {day}")
        self.put("foreign@test", "DTSTART;VALUE=DATE:20271205\r\nSUMMARY:Foreign\r\n")
        rng = random.Random(int(os.environ.get("LUMEN_SYNC_SEED", "28")))
        deadline = time.time() + 20
        rounds = 0
        while time.time() < deadline and rounds < 12:
            for p in [self.a, b]:
                proc = subprocess.Popen([os.environ["LUMEN_BIN"], "sync"], env=p.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(rng.uniform(0, 0.4))
                proc.send_signal(signal.SIGKILL)
                proc.wait()
            rounds += 1
        for p in [self.a, b, self.a, b]:
            self.sync(p)
        for day in range(1, 29):
            date = f"2027-12-{day:02d}"
            with self.subTest(date):
                lines = self.a.dated(date)
                self.assertEqual(lines, b.dated(date))
                self.assertEqual(len(lines), len(set(lines)), lines)
                self.assertIn(f"A {day}", lines)
                if day <= 15:
                    self.assertIn(f"B {day}", lines)
        self.assertEqual(self.a.dated("2027-12-05").count("Foreign"), 1)
        self.events()  # no UID twice
        for p in [self.a, b]:
            self.sync(p, "0 sent, 0 received, 0 removed, 0 merged")


    def test_an_own_event_too_long_for_a_day_is_skipped_and_told_again(self):
        self.a.set("2027-01-20", dated="Short")
        self.sync(self.a)
        own = self.event_object(DATED.format("20270120"))
        vevent = own.icalendar_instance.walk("VEVENT")[0]
        vevent["DESCRIPTION"] = "Short\n" + "x" * 70000
        own.save()
        for _ in range(2):
            r = self.sync(self.a, "0 sent, 0 received")
            self.assertIn("2027-01-20: the event on the server would make its notes longer", r.stdout)
        self.assertEqual(self.a.dated("2027-01-20"), ["Short"])


class Keyring(SyncCase):
    """The password in a real Secret Service: gnome-keyring-daemon on a
    private session bus."""

    def session(self, profile, script, **extra):
        env = dict(profile.env, LUMEN=os.environ["LUMEN_BIN"], URL=self.server.url,
                   USER_NAME=fixture.USER, PASSWORD=fixture.PASSWORD, **extra)
        return subprocess.run(
            ["dbus-run-session", "--", "sh", "-c",
             "printf 'keyring\\n' | gnome-keyring-daemon --unlock --components=secrets"
             " >/dev/null && " + script],
            env=env, capture_output=True, text=True, timeout=50)

    def test_the_password_is_kept_in_the_secret_service_and_nowhere_else(self):
        p = self.profile("k", setup=False)
        p.set("2027-03-03", dated="Through the keyring")
        r = self.session(p, 'printf "%s\\n" "$PASSWORD" | "$LUMEN" sync setup "$URL" '
                            '--user "$USER_NAME" && "$LUMEN" sync && "$LUMEN" sync status')
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("1 sent", r.stdout)
        self.assertIn("Password: in the Secret Service", r.stdout)
        self.assertNotIn(fixture.PASSWORD, r.stdout + r.stderr)
        for root, _, files in os.walk(p.folder):
            for name in files:
                with open(os.path.join(root, name), "rb") as f:
                    self.assertNotIn(fixture.PASSWORD.encode(), f.read(), name)
        # The keyring keeps it for the next session; another keyring has none.
        r = self.session(p, '"$LUMEN" sync')
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("0 sent, 0 received", r.stdout)
        r = self.session(p, '"$LUMEN" sync', XDG_DATA_HOME=os.path.join(self.dir, "other"))
        self.assertEqual(r.returncode, 1)
        self.assertIn("no password is stored for alice", r.stderr)


class BadServers(SyncCase):
    """A tiny server on loopback that answers badly."""

    COLLECTION = ('<?xml version="1.0"?><d:multistatus xmlns:d="DAV:" '
                  'xmlns:c="urn:ietf:params:xml:ns:caldav"><d:response><d:href>/cal/</d:href>'
                  '<d:propstat><d:prop><d:resourcetype><d:collection/><c:calendar/>'
                  '</d:resourcetype></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>'
                  '</d:response>{}</d:multistatus>')
    ITEM = ('<d:response><d:href>/cal/{0}</d:href><d:propstat><d:prop><d:getetag>"{0}"'
            '</d:getetag><d:resourcetype/></d:prop><d:status>HTTP/1.1 200 OK</d:status>'
            '</d:propstat></d:response>')
    GOOD = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\nBEGIN:VEVENT\r\n"
            "UID:good@test\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20270115\r\n"
            "SUMMARY:Good event\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")

    def serve(self, mode):
        import http.server
        import threading

        case = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def reply(self, status, body=b"", headers=()):
                self.send_response(status)
                for k, v in headers:
                    self.send_header(k, v)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_PROPFIND(self):
                self.rfile.read(int(self.headers.get("Content-Length", 0)))
                if mode == "xml":
                    self.reply(207, b"<d:multistatus xmlns:d='DAV:'><d:response>")
                elif mode == "500":
                    self.reply(500, b"oops")
                elif mode == "403":
                    self.reply(403)
                elif mode == "loop":
                    self.reply(301, headers=[("Location", self.path + "x")])
                elif mode == "huge":
                    size = 65 << 20
                    self.send_response(207)
                    self.send_header("Content-Length", str(size))
                    self.end_headers()
                    chunk = b" " * (1 << 20)
                    try:
                        for _ in range(65):
                            self.wfile.write(chunk)
                    except OSError:
                        pass
                else:
                    items = case.ITEM.format("good.ics") + case.ITEM.format("bad.ics")
                    self.reply(207, case.COLLECTION.format(items).encode())

            def do_GET(self):
                if self.path.endswith("good.ics"):
                    self.reply(200, case.GOOD.encode(), [("ETag", '"good.ics"')])
                else:
                    self.reply(200, b"this is no calendar", [("ETag", '"bad.ics"')])

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        return f"http://127.0.0.1:{server.server_address[1]}/cal/"

    def account(self, profile, url):
        key = r"HKEY_CURRENT_USER\Software\Vantrel Software\Lumen Almanac\Orrery\Sync"
        profile.run(["reg", "import", "-"], check=True,
                    input=f'Windows Registry Editor Version 5.00\n\n[{key}]\n"Url"="{url}"\n')

    def test_bad_replies_fail_clearly_and_change_nothing(self):
        p = self.profile("p", setup=False)
        p.set("2027-01-15", dated="Mine")
        files = p.files()
        cases = [("xml", "no WebDAV multistatus XML"), ("500", "answered 500"),
                 ("403", "(403)"), ("loop", "redirects in a loop"), ("huge", "larger than")]
        for mode, message in cases:
            with self.subTest(mode):
                self.account(p, self.serve(mode))
                r = p.sync()
                self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                self.assertIn(message, r.stderr)
                self.assertEqual(p.files(), files)

    def test_an_event_that_cannot_be_read_is_skipped_and_the_rest_synced(self):
        p = self.profile("p", setup=False)
        self.account(p, self.serve("event"))
        r = p.sync()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Skipped: http://", r.stdout)
        self.assertIn("bad.ics", r.stdout)
        self.assertEqual(p.dated("2027-01-15"), ["Good event"])


if __name__ == "__main__":
    main()
