/*
 * Tests ReadICalendar, which reads iCalendar text into an ICalImport: note lines for dated and
 * annual notes, remind flags, skipped components with their reasons, and one record per repeating
 * series, with repetitions expanded over a window of days. Summary flattens the result into
 * strings grouped as lines, flags, skips and series, so each test compares one vector. Read wraps
 * bare VEVENT text in a minimal VCALENDAR and reads it over kWindow. The tests cover fixture files
 * from calendar programs, single events of many shapes, changed occurrences of yearly events,
 * UTF-8 under a Latin-1 locale, and input that is refused.
 */
#include "lumen/ical/ical_import.h"
#include "tests/support/locale_env.h"
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace {

// One line per thing read: "dated 2026-12-25 Christmas Day",
// "annual 03-14 ...", "flag dated 2026-12-20", "skip <when> <summary>: <why>".
std::vector<std::string> Summary(const ICalImport& in) {
  // Group order is fixed here; within a group the order is the one ReadICalendar produced.
  std::vector<std::string> out;
  for (const ICalImport::Line& l : in.lines)
    out.push_back(l.annual ? "annual " + l.date.Format("%m-%d") + " " + l.text
                           : "dated " + l.date.Format("%Y-%m-%d") + " " + l.text);
  for (const ICalImport::Flag& f : in.flags)
    out.push_back(f.annual ? "flag annual " + f.date.Format("%m-%d")
                           : "flag dated " + f.date.Format("%Y-%m-%d"));
  for (const ICalImport::Skipped& s : in.skipped)
    out.push_back("skip " + s.when + " " + s.summary + ": " + s.reason);
  for (const ICalImport::Series& s : in.series)
    out.push_back("series " + s.when + " " + s.summary + ": " + std::to_string(s.occurrences));
  return out;
}

// Repeating events are expanded over these days.
const ICalWindow kWindow{CDateTime(2026, 1, 1), CDateTime(2027, 12, 31)};

// The events given must be whole VEVENT blocks ending in CR LF.
std::vector<std::string> Read(const std::string& events) {
  const std::string text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" + events + "END:VCALENDAR\r\n";
  ICalImport in;
  std::string error;
  // A refused text is only recorded as a failure, and Summary then shows whatever was read.
  EXPECT_TRUE(ReadICalendar(text, &in, &error, kWindow)) << error;
  return Summary(in);
}

TEST(ICalImport, AFileAsCalendarProgramsWriteIt) {
  // Times are given in the zone set here, so the same file reads differently elsewhere.
  ScopedTz london("Europe/London");
  ICalImport in;
  std::string error;
  // The window covers 10 to 31 December 2026. The weekly series begun on 7 December lists only its
  // three occurrences in the window, and the lines after a summary, such as place and description,
  // are indented by two spaces.
  ASSERT_TRUE(ReadICalendar(ReadFileBytes(LUMEN_ICAL_FIXTURES "/other_calendar.ics"), &in, &error,
                            {CDateTime(2026, 12, 10), CDateTime(2026, 12, 31)}));
  // The birthday's alarm two days before is the remind flag; the meeting's
  // quarter of an hour is not. 10:00 in Berlin is 09:00 in London.
  EXPECT_EQ(Summary(in), (std::vector<std::string>{
                             "annual 03-14 Anna's birthday",
                             "dated 2026-12-25 Christmas Day\r\n  Public holiday",
                             "dated 2026-12-14 09:00\u201310:00 Planning meeting\r\n  Room 4\r\n"
                             "  Agenda: the year's plans, the budget.\r\n  Room 4.",
                             "dated 2026-12-14 08:00\u201308:30 Stand-up",
                             "dated 2026-12-21 08:00\u201308:30 Stand-up",
                             "dated 2026-12-28 08:00\u201308:30 Stand-up",
                             "flag annual 03-14",
                             "series 2026-12-07 09:00 Stand-up: 3",
                         }));
}

// Calendars as five kinds of program write them (CR LF or LF, folded
// lines, their own X- properties), read in Berlin over March and April
// 2027.
TEST(ICalImport, CalendarsAsTheirProgramsWriteThem) {
  // All fixtures are read as in Berlin, where the clocks go forward on 28 March 2027.
  ScopedTz berlin("Europe/Berlin");
  // Start and end times are joined by an en dash.
  const std::string dash = "\u2013";
  // Expected is the full Summary of one fixture read over March and April 2027. In the weekly
  // case, 8 and 15 March are missing, one removed by EXDATE and one moved to 9 March, which is
  // listed after the series' dates.
  struct Case {
    const char* file;
    std::vector<std::string> expected;
  } cases[] = {
      // A weekly series until a UTC time, less an EXDATE and a moved
      // occurrence (which comes last, on its new day); a yearly birthday
      // with an alarm a day before; UTC to Berlin summer time.
      {"google.ics",
       {
           "dated 2027-03-01 09:30" + dash +
               "10:00 Team sync\r\n"
               "  Join with Google Meet: https://meet.google.com/abc-defg-hij\r\n"
               "  Agenda in the shared document.",
           "dated 2027-03-22 09:30" + dash +
               "10:00 Team sync\r\n"
               "  Join with Google Meet: https://meet.google.com/abc-defg-hij\r\n"
               "  Agenda in the shared document.",
           "dated 2027-03-29 09:30" + dash +
               "10:00 Team sync\r\n"
               "  Join with Google Meet: https://meet.google.com/abc-defg-hij\r\n"
               "  Agenda in the shared document.",
           "annual 04-02 Ben's birthday",
           "dated 2027-04-05 14:00" + dash +
               "15:00 Lunch with Carla\r\n"
               "  Caf\u00e9 Central, Herrengasse 14, Wien",
           "dated 2027-03-09 11:00" + dash + "11:30 Team sync",
           "flag annual 04-02",
           "series 2027-03-01 09:30 Team sync: 3",
       }},
      // Windows zone names, one defined by the file and one not; an alarm
      // of 1080 minutes; a cancelled occurrence; 02:30 in the night the
      // clocks go forward is 03:30; a to-do.
      {"outlook.ics",
       {
           "dated 2027-03-09 14:00" + dash + "15:00 Steering committee\r\n  Room 2.14",
           "dated 2027-04-13 14:00" + dash + "15:00 Steering committee\r\n  Room 2.14",
           "dated 2027-03-02 08:00" + dash + "08:30 Jour fixe",
           "dated 2027-03-09 08:00" + dash + "08:30 Jour fixe",
           "dated 2027-03-23 08:00" + dash + "08:30 Jour fixe",
           "dated 2027-03-28 03:30" + dash + "04:30 Early train",
           "dated 2027-04-05 Easter Monday",
           "flag dated 2027-03-09",
           "flag dated 2027-04-13",
           "flag dated 2027-04-05",
           "skip 2027-03-31 Submit expenses: is a to-do",
           "series 2027-03-09 14:00 Steering committee: 2",
           "series 2027-03-02 08:00 Jour fixe: 3",
       }},
      // A yearly dinner at 17:00 in London is an annual note at 18:00; an
      // all-day alarm 15 hours before and an absolute one a day before set
      // the flag, 11 hours and 30 minutes do not; a place of two lines;
      // dates of their own (RDATE).
      {"apple.ics",
       {
           "annual 04-18 18:00" + dash + "20:00 Dinner",
           "dated 2027-03-20 Anniversary",
           "dated 2027-04-12 11:00" + dash +
               "12:30 Concert rehearsal\r\n  Kings Place\r\n"
               "  90 York Way, London",
           "dated 2027-03-05 Piano lesson",
           "dated 2027-03-19 Piano lesson",
           "dated 2027-04-02 Piano lesson",
           "flag dated 2027-03-20",
           "flag dated 2027-04-12",
           "series 2027-03-05 Piano lesson: 3",
       }},
      // Every other day less a list of EXDATEs; alarms counted from the end
      // (13 hours before it is more than 12 before the start, 12 is not).
      {"thunderbird.ics",
       {
           "dated 2027-03-29 07:30" + dash + "07:45 Run along the river",
           "dated 2027-04-04 07:30" + dash + "07:45 Run along the river",
           "dated 2027-03-17 14:00" + dash +
               "15:00 Dentist\r\n  Dr. Wei\u00df, Hauptstra\u00dfe 5\r\n"
               "  Bring the insurance card. Ask about the crown on the upper left molar.",
           "flag dated 2027-03-29",
           "flag dated 2027-04-04",
           "skip 2027-04-15 12:00 Renew passport: is a to-do",
           "series 2027-03-29 07:30 Run along the river: 2",
       }},
      // Floating times with a DURATION, a monthly series begun years
      // before the window, 29 February of a common year, a to-do and a
      // journal entry.
      {"terminal.ics",
       {
           "dated 2027-03-10 19:00" + dash + "20:30 Choir",
           "dated 2027-03-17 19:00" + dash + "20:30 Choir",
           "dated 2027-03-24 19:00" + dash + "20:30 Choir",
           "dated 2027-03-01 Pay rent",
           "dated 2027-04-01 Pay rent",
           "dated 2027-04-02 01:00 Server maintenance",
           "skip 2027-02-29 Leap day party: lies on 29 February of a common year",
           "skip (no date) Buy milk: is a to-do",
           "skip 2027-03-12 A quiet day: is a journal entry",
           "series 2027-03-10 19:00 Choir: 3",
           "series 2020-01-01 Pay rent: 2",
       }},
  };
  for (const Case& c : cases) {
    ICalImport in;
    std::string error;
    // Each fixture is read from the directory the build names in LUMEN_ICAL_FIXTURES; the file
    // name is printed with any failure.
    ASSERT_TRUE(ReadICalendar(ReadFileBytes(std::string(LUMEN_ICAL_FIXTURES "/") + c.file), &in,
                              &error, {CDateTime(2027, 3, 1), CDateTime(2027, 4, 30)}))
        << c.file << ": " << error;
    EXPECT_EQ(Summary(in), c.expected) << c.file;
  }
}

TEST(ICalImport, EventsOfEveryShape) {
  // Tokyo is UTC+9 all year, which makes the conversions below plain: 20261231T153000Z is 1
  // January 2027 00:30, and 20:00 in New York on 4 July (UTC-4) is 09:00 on 5 July.
  ScopedTz tokyo("Asia/Tokyo");
  // Opens a VEVENT with UID and DTSTAMP; each case adds its start and the rest, timed or not.
  const std::string allDay = "BEGIN:VEVENT\r\nUID:a\r\nDTSTAMP:20260101T000000Z\r\n";
  // What names the case in a failure; expected is the full Summary of that one event read over
  // kWindow.
  struct Case {
    // A three-day trip shows that DTEND on a date is exclusive: 30 December to 2 January gives 30,
    // 31 and 1. A yearly rule with COUNT, INTERVAL or a weekday gives dated lines and a series,
    // not an annual note. Series are expanded from their own start: every 300 days from 6 January
    // 2020 gives 2 August 2026, 2400 days on, then 29 May 2027. An absolute alarm flags the first
    // occurrence that starts after it: 20280314T000000Z is 09:00 on 14 March 2028 in Tokyo, after
    // that day began, so the flag is for 2029, outside the window.
    const char* what;
    std::string event;
    std::vector<std::string> expected;
  } cases[] = {
      {"a note's whole text, its first line the summary",
       allDay + "DTSTART;VALUE=DATE:20261224\r\nSUMMARY:Eve\r\n"
                "DESCRIPTION:Eve\\nbuy a tree\\, lights\r\nEND:VEVENT\r\n",
       {"dated 2026-12-24 Eve\r\nbuy a tree, lights"}},
      {"no summary: the description",
       allDay + "DTSTART;VALUE=DATE:20261224\r\nDESCRIPTION:Only this\r\nEND:VEVENT\r\n",
       {"dated 2026-12-24 Only this"}},
      {"three days",
       allDay + "DTSTART;VALUE=DATE:20261230\r\nDTEND;VALUE=DATE:20270102\r\n"
                "SUMMARY:Trip\r\nEND:VEVENT\r\n",
       {"dated 2026-12-30 Trip", "dated 2026-12-31 Trip", "dated 2027-01-01 Trip"}},
      {"29 February every year",
       allDay + "DTSTART;VALUE=DATE:20240229\r\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29\r\n"
                "SUMMARY:Leap\r\nEND:VEVENT\r\n",
       {"annual 02-29 Leap"}},
      {"UTC, the next day in Tokyo",
       allDay + "DTSTART:20261231T153000Z\r\nSUMMARY:Call\r\nEND:VEVENT\r\n",
       {"dated 2027-01-01 00:30 Call"}},
      {"a zone the file does not define, from the system's",
       allDay + "DTSTART;TZID=America/New_York:20260704T200000\r\nSUMMARY:Fireworks\r\n"
                "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-P1D\r\nEND:VALARM\r\nEND:VEVENT\r\n",
       {"dated 2026-07-05 09:00 Fireworks", "flag dated 2026-07-05"}},
      {"floating time is local",
       allDay + "DTSTART:20260704T200000\r\nSUMMARY:Dinner\r\nEND:VEVENT\r\n",
       {"dated 2026-07-04 20:00 Dinner"}},
      {"an alarm at a date and time two days before",
       allDay + "DTSTART;VALUE=DATE:20260704\r\nSUMMARY:Party\r\nBEGIN:VALARM\r\n"
                "ACTION:DISPLAY\r\nTRIGGER;VALUE=DATE-TIME:20260702T090000Z\r\nEND:VALARM\r\n"
                "END:VEVENT\r\n",
       {"dated 2026-07-04 Party", "flag dated 2026-07-04"}},
      {"yearly with alarms at fixed times: the occurrences they come before",
       allDay + "DTSTART;VALUE=DATE:20260314\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Anna\r\n"
                "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;VALUE=DATE-TIME:20270309T000000Z\r\n"
                "END:VALARM\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
                "TRIGGER;VALUE=DATE-TIME:20280314T000000Z\r\nEND:VALARM\r\nEND:VEVENT\r\n",
       {"annual 03-14 Anna", "flag dated 2027-03-14", "flag dated 2029-03-14"}},
      {"weekly with an alarm at a fixed time: the one occurrence after it",
       allDay + "DTSTART;VALUE=DATE:20260706\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\nSUMMARY:Gym\r\n"
                "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;VALUE=DATE-TIME:20260712T000000Z\r\n"
                "END:VALARM\r\nEND:VEVENT\r\n",
       {"dated 2026-07-06 Gym", "dated 2026-07-13 Gym", "dated 2026-07-20 Gym",
        "flag dated 2026-07-13", "series 2026-07-06 Gym: 3"}},
      {"an unknown zone",
       allDay + "DTSTART;TZID=Mars/Olympus:20260704T200000\r\nSUMMARY:Landing\r\nEND:VEVENT\r\n",
       {"skip 2026-07-04 20:00 Landing: names the unknown time zone 'Mars/Olympus'"}},
      {"yearly, but ends",
       allDay + "DTSTART;VALUE=DATE:20260704\r\nRRULE:FREQ=YEARLY;COUNT=3\r\nSUMMARY:Fair\r\n"
                "END:VEVENT\r\n",
       {"dated 2026-07-04 Fair", "dated 2027-07-04 Fair", "series 2026-07-04 Fair: 2"}},
      {"yearly on a weekday",
       allDay + "DTSTART;VALUE=DATE:20261126\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=4TH\r\n"
                "SUMMARY:Thanksgiving\r\nEND:VEVENT\r\n",
       {"dated 2026-11-26 Thanksgiving", "dated 2027-11-25 Thanksgiving",
        "series 2026-11-26 Thanksgiving: 2"}},
      {"yearly at a time of day",
       allDay + "DTSTART:20260704T200000\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Toast\r\nEND:VEVENT\r\n",
       {"annual 07-04 20:00 Toast"}},
      {"every other year",
       allDay + "DTSTART;VALUE=DATE:20260704\r\nRRULE:FREQ=YEARLY;INTERVAL=2\r\n"
                "SUMMARY:Reunion\r\nEND:VEVENT\r\n",
       {"dated 2026-07-04 Reunion", "series 2026-07-04 Reunion: 1"}},
      {"monthly",
       allDay + "DTSTART;VALUE=DATE:20260701\r\nRRULE:FREQ=MONTHLY;COUNT=3\r\nSUMMARY:Rent\r\n"
                "END:VEVENT\r\n",
       {"dated 2026-07-01 Rent", "dated 2026-08-01 Rent", "dated 2026-09-01 Rent",
        "series 2026-07-01 Rent: 3"}},
      {"every 300 days since years before the window: its days, not the window's",
       allDay + "DTSTART;VALUE=DATE:20200106\r\nRRULE:FREQ=DAILY;INTERVAL=300\r\n"
                "SUMMARY:Check\r\nEND:VEVENT\r\n",
       {"dated 2026-08-02 Check", "dated 2027-05-29 Check", "series 2020-01-06 Check: 2"}},
      {"yearly on a weekday since 2000",
       allDay + "DTSTART;VALUE=DATE:20000604\r\nRRULE:FREQ=YEARLY;BYMONTH=6;BYDAY=1SU\r\n"
                "SUMMARY:Fair\r\nEND:VEVENT\r\n",
       {"dated 2026-06-07 Fair", "dated 2027-06-06 Fair", "series 2000-06-04 Fair: 2"}},
      {"cancelled",
       allDay + "DTSTART;VALUE=DATE:20260701\r\nSTATUS:CANCELLED\r\nSUMMARY:Off\r\n"
                "END:VEVENT\r\n",
       {"skip 2026-07-01 Off: is cancelled"}},
      {"before the year 100",
       allDay + "DTSTART;VALUE=DATE:00500101\r\nSUMMARY:Old\r\nEND:VEVENT\r\n",
       {"skip 0050-01-01 Old: lies outside the years 100 to 9999"}},
      {"no start",
       allDay + "SUMMARY:Someday\r\nEND:VEVENT\r\n",
       {"skip (no date) Someday: has no start"}},
      {"no text",
       allDay + "DTSTART;VALUE=DATE:20260701\r\nEND:VEVENT\r\n",
       {"skip 2026-07-01 : has no text"}},
  };
  // Each case is compared on its own, with its description printed on failure.
  for (const Case& c : cases) EXPECT_EQ(Read(c.event), c.expected) << c.what;
}

TEST(ICalImport, ChangedOccurrencesOfYearlyEvents) {
  // A plain yearly event, all-day on 14 March, with no alarm of its own.
  const std::string birthday =
      "BEGIN:VEVENT\r\nUID:b\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20260314\r\n"
      "RRULE:FREQ=YEARLY\r\nSUMMARY:Anna\r\nEND:VEVENT\r\n";
  // Always replaces the 2027 occurrence, on the date given, with an optional alarm five days
  // before.
  auto occurrence = [](const std::string& date, const std::string& summary, bool alarm) {
    return "BEGIN:VEVENT\r\nUID:b\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:" + date +
           "\r\nRECURRENCE-ID;VALUE=DATE:20270314\r\nSUMMARY:" + summary + "\r\n" +
           (alarm ? "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-P5D\r\nEND:VALARM\r\n" : "") +
           "END:VEVENT\r\n";
  };
  // Its alarm is the flag of that year's day; the same occurrence without
  // one adds nothing.
  EXPECT_EQ(Read(occurrence("20270314", "Anna", true) + birthday),
            (std::vector<std::string>{"annual 03-14 Anna", "flag dated 2027-03-14"}));
  // Reading the occurrence before or after the yearly event makes no difference; an unchanged
  // occurrence without an alarm adds nothing to the annual note.
  EXPECT_EQ(Read(birthday + occurrence("20270314", "Anna", false)),
            (std::vector<std::string>{"annual 03-14 Anna"}));
  // Moved or renamed, it is no longer the annual note.
  EXPECT_EQ(Read(birthday + occurrence("20270315", "Anna", true)),
            (std::vector<std::string>{
                "annual 03-14 Anna",
                "skip 2027-03-15 Anna: changes one occurrence of a repeating event"}));
  // A moved or renamed occurrence, or one whose yearly event is not in the file, is skipped
  // instead of changing the annual note.
  EXPECT_EQ(Read(occurrence("20270314", "Anna", true)),
            (std::vector<std::string>{
                "skip 2027-03-14 Anna: changes one occurrence of a repeating event"}));
}

TEST(ICalImport, TextsStayUtf8UnderALatin1Locale) {
  TempDir dir;
  const std::string latin1 = CompileLocale(dir.path(), "de_DE", "ISO-8859-1");
  if (latin1.empty()) GTEST_SKIP() << "localedef is missing";
  // The import runs under a Latin-1 locale, which must not recode the UTF-8 in the file.
  setenv("LC_ALL", latin1.c_str(), 1);
  const std::vector<std::string> read = Read(
      "BEGIN:VEVENT\r\nUID:z\r\nDTSTART:20260704T140000\r\nDTEND:20260704T150000\r\n"
      "SUMMARY:Zahnarzt\r\nLOCATION:M\xC3\xBCnchen\r\nEND:VEVENT\r\n");
  unsetenv("LC_ALL");
  // The location's bytes come through unchanged, as an indented line after the times and summary.
  EXPECT_EQ(
      read,
      (std::vector<std::string>{"dated 2026-07-04 14:00\u201315:00 Zahnarzt\r\n  M\xC3\xBCnchen"}));
}

TEST(ICalImport, WhatIsNoCalendarIsRefused) {
  // An empty text, plain text and a vCard: none has BEGIN:VCALENDAR, and each is refused with the
  // same message.
  for (const std::string& text : {std::string(), std::string("hello\n"),
                                  std::string("BEGIN:VCARD\r\nFN:Anna\r\nEND:VCARD\r\n")}) {
    ICalImport in;
    std::string error;
    EXPECT_FALSE(ReadICalendar(text, &in, &error)) << text;
    // The error text names what was missing, the same for every kind of input refused.
    EXPECT_EQ(error, "it holds no iCalendar data (BEGIN:VCALENDAR)");
  }
  // A damaged property loses only what it carried.
  EXPECT_EQ(
      Read("BEGIN:VEVENT\r\nUID:x\r\nDTSTART;VALUE=DATE:2026XX01\r\nSUMMARY:Bad\r\n"
           "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:y\r\nDTSTART;VALUE=DATE:20260102\r\n"
           "SUMMARY:Good\r\nEND:VEVENT\r\n"),
      (std::vector<std::string>{"dated 2026-01-02 Good", "skip (no date) Bad: has no start"}));
}

}  // namespace
