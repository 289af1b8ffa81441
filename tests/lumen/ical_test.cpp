/*
 * Drives the built lumen program through its iCalendar export and import commands in throwaway
 * sandboxes and checks each result end to end. Every test first points the sandbox's notes folder
 * at its own directory through a registry import. It then creates notes or writes a calendar file,
 * runs export or import, and compares exit status, standard output, standard error and the year
 * files on disk. Exported files are read back by a separate Python checker, whose
 * one-line-per-event output is compared field by field. Tests whose expected text holds clock
 * times fix the time zone with ScopedTz before anything runs.
 */
#include "tests/lumen/lumen_run.h"

#include "orrery/notes/notes_folder.h"
#include "tests/support/locale_env.h"
#include "tests/support/temp_dir.h"
#include "platform/file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace {

// Registry key of the program's settings; UseNotesFolder appends the Schedule subkey to it.
const std::string kOrrery = "Software\\Vantrel Software\\Lumen Almanac\\Orrery";

// Builds a .reg text that sets Schedule's Path to the sandbox's notes folder, with a trailing
// slash, and loads it through LumenSandbox::Import. Each test calls it before its first notes
// command, and later notes and import runs of that sandbox then work in box.notesDir().
void UseNotesFolder(const LumenSandbox& box) {
  box.Import("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\" + kOrrery +
             "\\Schedule]\n\"Path\"=\"" + box.notesDir() + "/\"\n");
}

// Defaults to exit status 0; on a mismatch the run's standard output and error are printed beside
// the failure.
void Expect(const RunResult& r, int status = 0) { EXPECT_EQ(r.status, status) << r.out << r.err; }

// What the independent reader makes of an exported file: one line per
// event; the test fails on every problem it reports.
std::vector<std::string> ReadWithPython(const std::string& file) {
  // The checker's standard output and error go to files beside the exported one, named file.events
  // and file.problems.
  const std::string out = file + ".events", err = file + ".problems";
  // LUMEN_PYTHON and LUMEN_CHECK_ICAL are macros naming the interpreter and the checker script;
  // the file and both redirections are single-quoted for the shell that std::system starts.
  const std::string command = std::string(LUMEN_PYTHON) + " " + LUMEN_CHECK_ICAL + " '" + file +
                              "' >'" + out + "' 2>'" + err + "'";
  // A nonzero exit means the checker reported problems or could not run; its error file is
  // printed. Because this is EXPECT, whatever events it did write are still returned and compared.
  EXPECT_EQ(std::system(command.c_str()), 0) << ReadFileBytes(err);
  std::vector<std::string> lines;
  const std::string text = ReadFileBytes(out);
  // Keeps only complete lines: for "a\nb\n" the loop yields "a" and "b", then stops when no
  // newline follows pos. An empty output gives an empty vector, and an unterminated last fragment
  // is dropped.
  for (size_t pos = 0, end; (end = text.find('\n', pos)) != std::string::npos; pos = end + 1)
    lines.push_back(text.substr(pos, end - pos));
  return lines;
}

// Takes from each event line the text before the first '|', which is the UID; a line without '|'
// gives the whole line, since find returns npos. The set ignores order and duplicates, so two
// exports compare equal when they name the same events.
std::set<std::string> Uids(const std::vector<std::string>& events) {
  std::set<std::string> uids;
  for (const std::string& e : events) uids.insert(e.substr(0, e.find('|')));
  return uids;
}

// Five notes spanning 2024, 2026 and 2027 are exported, read back, exported again to standard
// output, imported into an empty sandbox and finally imported into the sandbox they came from.
TEST(LumenICal, NotesOfTwoYearsComeBackFromTheirExport) {
  // The birthday's alarm is printed as a UTC instant, so the zone is fixed: five days before
  // 2027-03-14 00:00 Berlin time is 2027-03-09 00:00 at UTC+1, printed as 2027-03-08
  // 23:00:00+00:00.
  ScopedTz berlin("Europe/Berlin");
  LumenSandbox box;
  UseNotesFolder(box);
  // Each row is the tail of a 'notes set' command. The texts carry a line break, a semicolon and
  // commas, non-ASCII letters and a blank line, all of which iCalendar text must escape; the last
  // row is an annual note on 29 February.
  const std::vector<std::vector<std::string>> notes = {
      {"--date", "2026-01-05", "--dated", "Dentist\nat nine", "--remind", "1"},
      {"--date", "2026-12-24", "--dated", "Buy a tree; lights, too", "--annual", "Christmas Eve",
       "--remind", "1"},
      {"--date", "2027-03-14", "--annual", "Anna's birthday", "--remind", "1"},
      {"--date", "2027-07-01", "--dated",
       "Hike to the Zugspitze with Jürgen, Müller and Søren: an early start, sandwiches, "
       "water, sun cream.\n\nBack by six."},
      {"--date", "2024-02-29", "--annual", "Leap day"},
  };
  // args is taken by value, so putting "notes", "set" in front changes a copy and not the table.
  for (std::vector<std::string> args : notes) {
    args.insert(args.begin(), {"notes", "set"});
    Expect(box.Run(args));
  }

  const std::string file = box.file("notes.ics");
  RunResult r = box.Run({"export", "ical", file});
  Expect(r);
  // No --from or --to was given, and lumen reports 2026-01-01 to 2027-12-31. The counts are 3
  // dated notes (01-05, 12-24, 07-01) and 3 annual ones, the 2024 leap-day note among them.
  EXPECT_EQ(r.out,
            "Exported 3 dated notes and 3 annual notes from 2026-01-01 to 2027-12-31 into '" +
                file + "'.\n");
  // One event a note: the birthday flagged in 2027 alone has that year's
  // alarm on its yearly event.
  // UIDs of the calendar identifier every machine shares.
  const std::vector<std::string> events = ReadWithPython(file);
  // Shared tail of every UID plus the field separator. In each line the second field is the start,
  // the third the recurrence rule, the fifth the note's first line, the sixth its whole text with
  // line breaks printed as \n, and the last the alarm.
  const std::string d = "@lumen-almanac.example|";
  // Annual UIDs carry MMDD and dated ones YYYYMMDD, so the annual events come first. The leap-day
  // event starts in 2028, since neither year of the range has a 29 February, and the dated and
  // annual notes of 12-24 stay separate events.
  EXPECT_EQ(
      events,
      (std::vector<std::string>{
          "notes-0229-annual" + d + "2028-02-29|FREQ=YEARLY||Leap day|Leap day|",
          "notes-0314-annual" + d +
              "2026-03-14|FREQ=YEARLY||Anna's birthday|Anna's birthday|-5 days, 0:00:00,"
              "2027-03-08 23:00:00+00:00",
          "notes-1224-annual" + d +
              "2026-12-24|FREQ=YEARLY||Christmas Eve|Christmas Eve|"
              "-5 days, 0:00:00",
          "notes-20260105-dated" + d + "2026-01-05|||Dentist|Dentist\\nat nine|-5 days, 0:00:00",
          "notes-20261224-dated" + d +
              "2026-12-24|||Buy a tree; lights, too|Buy a tree; lights, too|-5 days, 0:00:00",
          "notes-20270701-dated" + d +
              "2027-07-01|||Hike to the Zugspitze with Jürgen, Müller and Søren: an early start, "
              "sandwiches, water, sun cream.|Hike to the Zugspitze with Jürgen, Müller and Søren: "
              "an early start, sandwiches, water, sun cream.\\n\\nBack by six.|",
      }));

  // The UIDs stay; standard output is the default, and '-'.
  r = box.Run({"export", "ical"});
  // With no path the export goes to standard output. The text is saved to a file only so the
  // checker can read it, and only the UIDs are compared, which shows they stay the same from one
  // export to the next.
  Expect(r);
  WriteFileBytes(box.file("again.ics"), r.out);
  EXPECT_EQ(Uids(ReadWithPython(box.file("again.ics"))), Uids(events));
  // Records whether a file named "-" already exists in the test's working directory, so the check
  // after the run fails only if this export created one.
  const bool dashBefore = std::filesystem::exists("-");
  const RunResult dash = box.Run({"export", "ical", "-"});
  Expect(dash);
  WriteFileBytes(box.file("dash.ics"), dash.out);
  // Full event lines, not only UIDs, must match between the '-' export and the default one.
  EXPECT_EQ(ReadWithPython(box.file("dash.ics")), ReadWithPython(box.file("again.ics")));
  EXPECT_EQ(std::filesystem::exists("-"), dashBefore) << "a file named '-' was written";

  // Into an empty notes folder: the same notes and flags.
  LumenSandbox other;
  UseNotesFolder(other);
  r = other.Run({"import", "ical", file});
  Expect(r);
  // EXPECT_NE on find accepts other text before the counts, such as a list of what was added; the
  // six notes are the three dated and three annual ones.
  EXPECT_NE(r.out.find("6 notes and 5 remind flags added, 0 already there, 0 events skipped.\n"),
            std::string::npos)
      << r.out;
  // The round trip must reproduce both year files byte for byte, not only what 'notes' prints.
  for (const char* year : {"Year2026.scd", "Year2027.scd"})
    EXPECT_EQ(ReadFileBytes(other.notesDir() + "/" + year),
              ReadFileBytes(box.notesDir() + "/" + year))
        << year;
  // The note days themselves, days shortly before some of them, and 2028 dates for the yearly
  // notes; whatever lumen shows on each must match in both sandboxes.
  for (const char* date : {"2026-01-05", "2025-12-31", "2026-12-24", "2026-12-20", "2027-03-14",
                           "2027-03-10", "2028-03-10", "2027-07-01", "2028-02-29"})
    EXPECT_EQ(other.Run({"notes", "--date", date}).out, box.Run({"notes", "--date", date}).out)
        << date;

  // Back into its own notes, it changes nothing.
  r = box.Run({"import", "ical", file});
  Expect(r);
  // Every event matches a note already there, so nothing is added and the counts alone make up the
  // output.
  EXPECT_EQ(r.out, "0 notes and 0 remind flags added, 6 already there, 0 events skipped.\n");
}

// Checks that notes are stored and exported in UTF-8 whatever the terminal's locale, and that a
// year file in a single-byte code page is read and resaved as UTF-8.
TEST(LumenICal, NotesAreUtf8WhateverTheLocale) {
  TempDir locales;
  // CompileLocale builds a de_DE locale with the ISO-8859-1 charset under the temporary folder; an
  // empty name means it could not, and the test is skipped rather than failed.
  const std::string latin1 = CompileLocale(locales.path(), "de_DE", "ISO-8859-1");
  if (latin1.empty()) GTEST_SKIP() << "localedef is missing";
  LumenSandbox box;
  UseNotesFolder(box);
  // Typed on a Latin-1 terminal, stored and exported in UTF-8, shown back in
  // Latin-1 (the en dash as its nearest Latin-1 spelling).
  box.SetLocale(latin1);
  // The argument is given as Latin-1 bytes, as such a terminal would send it.
  Expect(box.Run({"notes", "set", "--date", "2026-12-14", "--dated", "Caf\xE9 \xE0 deux"}));
  const RunResult shown = box.Run({"notes", "--date", "2026-12-14"});
  // The output above was captured under the Latin-1 locale; every later run here uses C.UTF-8
  // again, so the bytes expected further on are UTF-8.
  box.SetLocale("C.UTF-8");
  EXPECT_EQ(shown.out,
            "Notes for 2026-12-14\nDated:\n  Caf\xE9 \xE0 deux\nAnnual:\n  (none)\nRemind: 0\n");
  const std::string year = box.notesDir() + "/Year2026.scd";
  // Each accented letter now takes two bytes in the year file.
  EXPECT_NE(ReadFileBytes(year).find("Caf\xC3\xA9 \xC3\xA0 deux"), std::string::npos);
  Expect(box.Run({"export", "ical", box.file("notes.ics")}));
  // The export carries the same UTF-8 text, whatever locale the note was typed in.
  EXPECT_EQ(ReadWithPython(box.file("notes.ics")),
            (std::vector<std::string>{"notes-20261214-dated@lumen-almanac.example|2026-12-14|||"
                                      "Caf\xC3\xA9 \xC3\xA0 deux|Caf\xC3\xA9 \xC3\xA0 deux|"}));

  // A day an older program wrote in a Western code page reads as it meant.
  std::string bytes = ReadFileBytes(year);
  // Replaces the first 8 bytes of the stored text (C, a, f, two bytes, a space, two bytes) with 8
  // single-byte code-page bytes. These hold the same letters plus two extra characters.
  bytes.replace(bytes.find("Caf\xC3\xA9 \xC3\xA0"), 8,
                "\x93"
                "Caf\xE9\x94 \xE0");
  WriteFileBytes(year, bytes);
  // The code-page bytes are converted on reading, so each letter shows as UTF-8 under C.UTF-8, and
  // the two extra characters take three bytes each.
  EXPECT_EQ(box.Run({"notes", "--date", "2026-12-14"}).out,
            "Notes for 2026-12-14\nDated:\n  \xE2\x80\x9C"
            "Caf\xC3\xA9\xE2\x80\x9D \xC3\xA0 deux\n"
            "Annual:\n  (none)\nRemind: 0\n");
  // Saved again, the day is UTF-8.
  Expect(box.Run({"notes", "set", "--date", "2026-12-14", "--remind", "1"}));
  EXPECT_NE(ReadFileBytes(year).find("\xE2\x80\x9C"
                                     "Caf\xC3\xA9\xE2\x80\x9D \xC3\xA0 deux"),
            std::string::npos);
}

// A calendar of four events, as it was and as it is a week later.
std::string Calendar(bool later) {
  // Wraps a body in a VEVENT with the given UID and one fixed DTSTAMP, so the two copies differ
  // only where the bodies do; lines end in CRLF as iCalendar requires.
  auto event = [](const std::string& uid, const std::string& body) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261201T000000Z\r\n" + body +
           "END:VEVENT\r\n";
  };
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n";
  // The dentist moves from 14:00–15:00 to 15:00–16:00 in the later copy.
  text += event("dentist", later ? "DTSTART:20261214T150000\r\nDTEND:20261214T160000\r\n"
                                   "SUMMARY:Dentist\r\n"
                                 : "DTSTART:20261214T140000\r\nDTEND:20261214T150000\r\n"
                                   "SUMMARY:Dentist\r\n");
  // The all-day fair exists only in the earlier copy.
  if (!later) text += event("fair", "DTSTART;VALUE=DATE:20261220\r\nSUMMARY:Christmas fair\r\n");
  // Weekly from Monday 2026-12-07 at 08:00; the later copy drops the 2026-12-21 occurrence with
  // EXDATE.
  text += event("standup", std::string("DTSTART:20261207T080000\r\nDTEND:20261207T081500\r\n"
                                       "RRULE:FREQ=WEEKLY\r\nSUMMARY:Stand-up\r\n") +
                               (later ? "EXDATE:20261221T080000\r\n" : ""));
  // Lunch, with no DTEND, moves from 12:00 to 13:00.
  text += event("lunch", later ? "DTSTART:20261215T130000\r\nSUMMARY:Lunch\r\n"
                               : "DTSTART:20261215T120000\r\nSUMMARY:Lunch\r\n");
  return text + "END:VCALENDAR\r\n";
}

// Imports one calendar, lets the user edit one of its lines, then imports the week-later copy.
// Changed events must be replaced, cancelled occurrences removed and user-edited lines kept.
// Events gone from the file are removed only with --replace.
TEST(LumenICal, ANewerCopyReplacesWhatTheOldGaveAndLeavesTheUsersLines) {
  ScopedTz london("Europe/London");
  LumenSandbox box;
  UseNotesFolder(box);
  Expect(box.Run({"notes", "set", "--date", "2026-12-14", "--dated", "Buy stamps"}));
  const std::string file = box.file("work.ics");
  // Every import uses this range. The stand-up's weekly dates 12-14, 12-21 and 12-28 fall inside
  // it, and with 12-21 excluded the later copy gives the 2 occurrences that repeat reports.
  const std::vector<std::string> window = {"--from", "2026-12-10", "--to", "2026-12-31"};
  // Appends the range and any extra flags to 'import ical file', requires exit status 0 and
  // returns standard output for comparison.
  auto import = [&](std::vector<std::string> more) {
    std::vector<std::string> args = {"import", "ical", file};
    args.insert(args.end(), window.begin(), window.end());
    args.insert(args.end(), more.begin(), more.end());
    const RunResult r = box.Run(args);
    Expect(r);
    return r.out;
  };
  // Returns the lines between "Dated:\n" and "Annual:" of the day's listing; 7 is the length of
  // "Dated:\n".
  auto notes = [&](const char* date) {
    const std::string out = box.Run({"notes", "--date", date}).out;
    return out.substr(out.find("Dated:\n") + 7, out.find("Annual:") - out.find("Dated:\n") - 7);
  };
  // The first import's report is not checked; it only sets up the imported lines.
  WriteFileBytes(file, Calendar(false));
  import({});
  // The user makes one imported line their own.
  Expect(box.Run({"notes", "set", "--date", "2026-12-15", "--dated", "12:00 Lunch with Ana"}));

  WriteFileBytes(file, Calendar(true));
  const std::string repeat =
      "Repeating, from 2026-12-10 to 2026-12-31:\n  2026-12-07 08:00 \"Stand-up\": 2 "
      "occurrences\n";
  // The moved lunch is added as a new line, because the old one now differs from what was imported
  // and is only reported. The dentist is replaced in place, and the 12-21 stand-up is removed
  // because of the EXDATE.
  EXPECT_EQ(import({}),
            "Added:\n  2026-12-15: 13:00 Lunch\n"
            "Replaced:\n  2026-12-14: 14:00\u201315:00 Dentist\n    by 15:00\u201316:00 Dentist\n"
            "Removed:\n  2026-12-21: 08:00\u201308:15 Stand-up\n"
            "Changed since they were imported, left as they are:\n  2026-12-15: 12:00 Lunch\n" +
                repeat +
                "1 note and 0 remind flags added, 1 replaced, 1 removed, 1 changed since imported, "
                "2 already there, 0 events skipped.\n");
  // In its place, beside the user's own line.
  EXPECT_EQ(notes("2026-12-14"),
            "  Buy stamps\n  15:00\u201316:00 Dentist\n  08:00\u201308:15 Stand-up\n");
  // The user's line comes first and the newly imported lunch after it.
  EXPECT_EQ(notes("2026-12-15"), "  12:00 Lunch with Ana\n  13:00 Lunch\n");
  EXPECT_EQ(notes("2026-12-21"), "  (none)\n");
  // The fair left the file: only --replace takes it away.
  EXPECT_EQ(notes("2026-12-20"), "  Christmas fair\n");
  // A dry run with --replace names the fair, which is absent from the later copy, but leaves it in
  // place, as the next check shows.
  EXPECT_EQ(import({"--replace", "--dry-run"}),
            "Would remove:\n  2026-12-20: Christmas fair\n" + repeat +
                "Dry run: 0 notes and 0 remind flags would be added, 1 removed, 4 already there, "
                "0 events skipped.\nNothing was written.\n");
  EXPECT_EQ(notes("2026-12-20"), "  Christmas fair\n");
  import({"--replace"});
  EXPECT_EQ(notes("2026-12-20"), "  (none)\n");

  // Once more: nothing to do, and no file is touched.
  std::vector<FileIdentity> before;
  // Identities of every file in the notes folder, taken before the import and again after it; the
  // two lists must be equal.
  for (const auto& entry : std::filesystem::directory_iterator(box.notesDir()))
    before.push_back(IdentityOf(entry.path()));
  EXPECT_EQ(import({"--replace"}),
            repeat + "0 notes and 0 remind flags added, 4 already there, 0 events skipped.\n");
  std::vector<FileIdentity> after;
  for (const auto& entry : std::filesystem::directory_iterator(box.notesDir()))
    after.push_back(IdentityOf(entry.path()));
  EXPECT_EQ(after, before);
  // Imports leave an Imported.txt in the notes folder, which must still be there after the silent
  // run.
  EXPECT_TRUE(std::filesystem::exists(box.notesDir() + "/Imported.txt"));

  // An imported line the user removes stays removed, and is named once.
  Expect(box.Run(
      {"notes", "set", "--date", "2026-12-14", "--dated", "Buy stamps\n15:00\u201316:00 Dentist"}));
  // The user deleted the 12-14 stand-up line; the import reports it once as changed since imported
  // and does not put it back.
  EXPECT_EQ(import({}),
            "Changed since they were imported, left as they are:\n"
            "  2026-12-14: 08:00\u201308:15 Stand-up\n" +
                repeat +
                "0 notes and 0 remind flags added, 1 changed since imported, 3 already there, "
                "0 events skipped.\n");
  // A second run no longer names it, and the day keeps only what the user left.
  EXPECT_EQ(import({}),
            repeat + "0 notes and 0 remind flags added, 3 already there, 0 events skipped.\n");
  EXPECT_EQ(notes("2026-12-14"), "  Buy stamps\n  15:00\u201316:00 Dentist\n");
}

// A note exported from one sandbox and edited by another program is imported into a second sandbox
// that holds its own line for that day.
TEST(LumenICal, AnEventChangedInAnotherCalendarComesBackInPlace) {
  ScopedTz berlin("Europe/Berlin");
  LumenSandbox laptop, desktop;
  UseNotesFolder(laptop);
  UseNotesFolder(desktop);
  Expect(laptop.Run({"notes", "set", "--date", "2026-12-24", "--dated", "Buy a tree\nand lights",
                     "--annual", "Christmas Eve"}));
  const std::string file = laptop.file("notes.ics"), edited = laptop.file("edited.ics");
  Expect(laptop.Run({"export", "ical", file}));
  Expect(desktop.Run({"notes", "set", "--date", "2026-12-24", "--dated", "Call Mum"}));
  Expect(desktop.Run({"import", "ical", file}));

  // Another program changes the note's event; the desktop takes the change.
  const std::string command = std::string(LUMEN_PYTHON) + " " + LUMEN_EDIT_ICAL + " '" + file +
                              "' '" + edited + "' notes-20261224-dated@lumen-almanac.example " +
                              "'Buy a tree\nand candles'";
  // The edit script writes a copy of the file to edited, with new text for the event of the given
  // UID. ASSERT stops the test if it fails, since the import below would have nothing to compare.
  ASSERT_EQ(std::system(command.c_str()), 0);
  const RunResult r = desktop.Run({"import", "ical", edited});
  Expect(r);
  // The changed text replaces the imported one in place; the annual Christmas Eve is the one event
  // already there.
  EXPECT_EQ(r.out,
            "Replaced:\n  2026-12-24: Buy a tree\n    and lights\n    by Buy a tree\n       and "
            "candles\n0 notes and 0 remind flags added, 1 replaced, 1 already there, 0 events "
            "skipped.\n");
  // The replaced lines still follow the desktop's own "Call Mum".
  EXPECT_EQ(desktop.Run({"notes", "--date", "2026-12-24"}).out,
            "Notes for 2026-12-24\nDated:\n  Call Mum\n  Buy a tree\n  and candles\nAnnual:\n"
            "  Christmas Eve\nRemind: 0\n");
}

// A calendar from another program is imported into a sandbox with one note of its own, then
// imported again with the same range; the second import must report every event as already there
// and write nothing.
TEST(LumenICal, AnotherProgramsCalendarImportedTwice) {
  ScopedTz london("Europe/London");
  LumenSandbox box;
  UseNotesFolder(box);
  Expect(box.Run({"notes", "set", "--date", "2026-12-25", "--dated", "Buy presents"}));
  // String literal concatenation: LUMEN_ICAL_FIXTURES names the directory of test calendars.
  const std::string fixture = LUMEN_ICAL_FIXTURES "/other_calendar.ics";
  // The range includes its last day: the stand-up's occurrences on 12-14 and 12-21 are both added.
  const std::vector<std::string> import = {"import",     "ical", fixture,     "--from",
                                           "2026-12-10", "--to", "2026-12-21"};

  RunResult r = box.Run(import);
  Expect(r);
  EXPECT_EQ(r.out,
            "Added:\n"
            "  annual 03-14: Anna's birthday\n"
            "  annual 03-14: remind in advance\n"
            "  2026-12-25: Christmas Day\n"
            "      Public holiday\n"
            "  2026-12-14: 09:00\u201310:00 Planning meeting\n"
            "      Room 4\n"
            "      Agenda: the year's plans, the budget.\n"
            "      Room 4.\n"
            "  2026-12-14: 08:00\u201308:30 Stand-up\n"
            "  2026-12-21: 08:00\u201308:30 Stand-up\n"
            "Repeating, from 2026-12-10 to 2026-12-21:\n"
            "  2026-12-07 09:00 \"Stand-up\": 2 occurrences\n"
            "5 notes and 1 remind flag added, 0 already there, 0 events skipped.\n");
  // The imported event follows the user's note, its description indented under it.
  EXPECT_EQ(box.Run({"notes", "--date", "2026-12-25"}).out,
            "Notes for 2026-12-25\nDated:\n  Buy presents\n  Christmas Day\n    Public holiday\n"
            "Annual:\n  (none)\nRemind: 0\n");
  // The annual birthday appears in a year far outside the range.
  EXPECT_NE(box.Run({"notes", "--date", "2031-03-14"}).out.find("Annual:\n  Anna's birthday\n"),
            std::string::npos);

  std::vector<FileIdentity> before;
  for (const auto& entry : std::filesystem::directory_iterator(box.notesDir()))
    before.push_back(IdentityOf(entry.path()));
  r = box.Run(import);
  Expect(r);
  EXPECT_EQ(r.out,
            "Repeating, from 2026-12-10 to 2026-12-21:\n"
            "  2026-12-07 09:00 \"Stand-up\": 2 occurrences\n"
            "0 notes and 0 remind flags added, 5 already there, 0 events skipped.\n");
  std::vector<FileIdentity> after;
  for (const auto& entry : std::filesystem::directory_iterator(box.notesDir()))
    after.push_back(IdentityOf(entry.path()));
  EXPECT_EQ(after, before) << "the second import wrote";
}

TEST(LumenICal, ADryRunWritesNothing) {
  ScopedTz london("Europe/London");
  LumenSandbox box;
  UseNotesFolder(box);
  const RunResult r = box.Run({"import", "ical", LUMEN_ICAL_FIXTURES "/other_calendar.ics",
                               "--dry-run", "--from", "2026-12-01", "--to", "2026-12-31"});
  Expect(r);
  EXPECT_TRUE(r.out.starts_with("Would add:\n  annual 03-14: Anna's birthday\n")) << r.out;
  // Over all of December the weekly stand-up from 2026-12-07 has 4 occurrences: 12-07, 12-14,
  // 12-21 and 12-28.
  EXPECT_TRUE(
      r.out.ends_with("Repeating, from 2026-12-01 to 2026-12-31:\n"
                      "  2026-12-07 09:00 \"Stand-up\": 4 occurrences\n"
                      "Dry run: 7 notes and 1 remind flag would be added, 0 already there, "
                      "0 events skipped.\nNothing was written.\n"))
      << r.out;
  // Not even a year file may be created by a dry run.
  EXPECT_TRUE(std::filesystem::is_empty(box.notesDir()));
}

// Each wrong use gives its exit status and exactly one error message, and none of them writes into
// the notes folder.
TEST(LumenICal, MistakesAreNamed) {
  LumenSandbox box;
  UseNotesFolder(box);
  // A readable file without BEGIN:VCALENDAR, used where a file that is no calendar is needed.
  WriteFileBytes(box.file("card.vcf"), "BEGIN:VCARD\r\nFN:Anna\r\nEND:VCARD\r\n");
  // Status 1 marks a file that cannot be used, status 2 a bad command line, followed by a pointer
  // to --help.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"import", "ical", box.file("card.vcf")},
       1,
       "lumen import ical: '" + box.file("card.vcf") +
           "': it holds no iCalendar data (BEGIN:VCALENDAR); nothing was changed\n"},
      {{"import", "ical", box.file("missing.ics")},
       1,
       "lumen import ical: cannot read '" + box.file("missing.ics") +
           "': No such file or directory\n"},
      {{"import", "ical", box.notesDir()},
       1,
       "lumen import ical: cannot read '" + box.notesDir() + "': it is a folder\n"},
      {{"import", "ical"},
       2,
       "lumen import ical: missing argument\nTry 'lumen import ical --help'.\n"},
      {{"import", "ical", box.file("card.vcf"), "--from", "2027-01-01", "--to", "2026-12-31"},
       2,
       "lumen import ical: --to lies before --from\nTry 'lumen import ical --help'.\n"},
      {{"import", "ical", box.file("card.vcf"), "--to", "2027-02-29"},
       2,
       "lumen import ical: --to must be a date YYYY-MM-DD, not '2027-02-29'\n"
       "Try 'lumen import ical --help'.\n"},
      {{"export", "ical", "--from", "2027-01-01", "--to", "2026-12-31"},
       2,
       "lumen export ical: --to lies before --from\nTry 'lumen export ical --help'.\n"},
      {{"export", "ical", "--from", "2027-13-01"},
       2,
       "lumen export ical: --from must be a date YYYY-MM-DD, not '2027-13-01'\n"
       "Try 'lumen export ical --help'.\n"},
      {{"export", "ical", box.notesDir()},
       1,
       "lumen export ical: '" + box.notesDir() + "' is not a file\n"},
  };
  // The date cases pass the vCard, yet the error names the date, so options are checked before the
  // file is read; 2027-02-29 fails because 2027 has no 29 February, and 2027-13-01 fails on month
  // 13.
  for (const Case& c : cases) {
    const RunResult r = box.Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[1];
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_TRUE(std::filesystem::is_empty(box.notesDir()));

  // Both commands answer --help with status 0 and a usage line that names them.
  for (const char* command : {"export", "import"}) {
    const RunResult r = box.Run({command, "ical", "--help"});
    Expect(r);
    EXPECT_TRUE(r.out.starts_with(std::string("Usage: lumen ") + command + " ical ")) << r.out;
  }
}

}  // namespace
