/*
 * Tests the export of notes to iCalendar and the text rules shared with import. Each export test
 * fills an ICalExport with dated notes, annual notes and annual reminder dates, writes it with
 * WriteICalendar and parses the result back with libical through ReadBack, which turns each VEVENT
 * into an Event keyed by UID so fields can be checked one by one. Other tests check line folding
 * at 75 octets on UTF-8 character boundaries and the conversion of line breaks and control
 * characters under any locale. They also cover UIDs, how AddYearNotes and AddAnnualNotes pick
 * notes from a date range, and NoteLines::Append, which adds an imported line once and within a
 * byte limit.
 */
#include "lumen/ical/ical_export.h"
#include "lumen/ical/ical_text.h"
#include "platform/charset.h"
#include "tests/support/locale_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <libical/ical.h>
#include <map>

namespace {

// Every UID built in these tests starts with this profile, so the expected UIDs below are derived
// from it.
constexpr const char* kProfile = "0123456789abcdef0123456789abcdef";

// One VEVENT as libical reports it after parsing the exported text; several may share a UID.
struct Event {
  // DTSTART as read back; Date() below tells an all-day date from a date-time.
  icaltimetype start;
  // Set when the event has an RRULE; ReadBack also demands that the rule is exactly FREQ=YEARLY.
  bool yearly = false;
  bool once = false;  // a changed occurrence (RECURRENCE-ID)
  std::string summary;
  std::string description;
  std::string trigger;  // of the alarms, "" without one: "-P5D", "20270308T230000Z"
};

// The events of an exported file as libical reads it back, by UID (and
// RECURRENCE-ID); every problem libical finds fails the test.
std::multimap<std::string, Event> ReadBack(const std::string& text) {
  // A null result is recorded as a failure and yields an empty map, so the callers' size
  // assertions fail next.
  icalcomponent* cal = icalparser_parse_string(text.c_str());
  EXPECT_NE(cal, nullptr);
  std::multimap<std::string, Event> events;
  if (!cal) return events;
  EXPECT_EQ(icalcomponent_count_errors(cal), 0);
  // The error count is taken again after the restriction check so that problems the check records
  // inside the calendar also fail the test, printed with the whole calendar.
  EXPECT_TRUE(icalrestriction_check(cal)) << text;
  EXPECT_EQ(icalcomponent_count_errors(cal), 0) << icalcomponent_as_ical_string(cal);
  // Only VEVENTs directly under the calendar are read; alarms are read per event below.
  for (icalcomponent* e = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); e;
       e = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
    Event ev;
    ev.start = icalcomponent_get_dtstart(e);
    ev.yearly = icalcomponent_get_first_property(e, ICAL_RRULE_PROPERTY) != nullptr;
    if (ev.yearly) {
      icalrecurrencetype rule =
          icalproperty_get_rrule(icalcomponent_get_first_property(e, ICAL_RRULE_PROPERTY));
      // The rule is printed to compare it as one string, so any COUNT, UNTIL or INTERVAL next to
      // FREQ=YEARLY makes it differ; the caller frees the buffer.
      char* text = icalrecurrencetype_as_string_r(&rule);
      EXPECT_STREQ(text, "FREQ=YEARLY");
      icalmemory_free_buffer(text);
    }
    ev.once = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY) != nullptr;
    ev.summary = icalcomponent_get_summary(e);
    ev.description = icalcomponent_get_description(e);
    // All alarms are joined with commas in file order. A relative trigger has a null time and is
    // printed as its duration, such as "-P5D"; an absolute one is printed as its UTC time.
    for (icalcomponent* alarm = icalcomponent_get_first_component(e, ICAL_VALARM_COMPONENT); alarm;
         alarm = icalcomponent_get_next_component(e, ICAL_VALARM_COMPONENT)) {
      const icaltriggertype t =
          icalproperty_get_trigger(icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY));
      ev.trigger +=
          (ev.trigger.empty() ? "" : ",") +
          std::string(icaltime_is_null_time(t.time) ? icaldurationtype_as_ical_string(t.duration)
                                                    : icaltime_as_ical_string(t.time));
    }
    // A multimap, because a yearly event and an occurrence with RECURRENCE-ID would share one UID.
    events.emplace(icalcomponent_get_uid(e), ev);
  }
  icalcomponent_free(cal);
  return events;
}

// Gives the date in basic form, such as "20261224", only for all-day values, so a start with a
// time of day fails the comparison with a readable value.
std::string Date(const icaltimetype& t) {
  return t.is_date ? icaltime_as_ical_string(t) : std::string("not a date");
}

TEST(ICalExport, EachKindOfNoteBecomesItsEvent) {
  // Alarm times are local midnights written in UTC: 9 March 2027 00:00 in Berlin (UTC+1) is
  // 20270308T230000Z, and 26 April 2027 00:00 (UTC+2) is 20270425T220000Z.
  ScopedTz berlin("Europe/Berlin");
  ICalExport notes;
  // Yearly events start in this year; a 29 February note starts in the first leap year from here
  // on.
  notes.firstYear = 2026;
  // The last field is the remind flag, which gives the event an alarm five days before.
  notes.dated.push_back(
      {CDateTime(2026, 12, 24), "Christmas Eve\r\nbuy a tree; lights, too", true});
  notes.dated.push_back({CDateTime(2027, 1, 2), "\r\nQuiet day", false});
  notes.annual.push_back({3, 14, "Anna's birthday", true});
  notes.annual.push_back({2, 29, "Leap day", false});
  notes.annual.push_back({5, 1, "Ben's birthday", false});
  // Each reminder date marks one year's occurrence of an annual note with the same month and day.
  notes.annualReminders.push_back(CDateTime(2027, 3, 14));
  notes.annualReminders.push_back(CDateTime(2027, 5, 1));
  notes.annualReminders.push_back(CDateTime(2028, 5, 1));

  const auto events = ReadBack(WriteICalendar(notes, kProfile, "-//Test//EN", 1797120000));
  // Two dated and three annual notes; the reminders add alarms, not events.
  ASSERT_EQ(events.size(), 5u);

  const Event& eve = events.find(DatedUid(kProfile, CDateTime(2026, 12, 24)))->second;
  EXPECT_EQ(Date(eve.start), "20261224");
  EXPECT_FALSE(eve.yearly);
  EXPECT_EQ(eve.summary, "Christmas Eve");
  // The whole note is the description, with CR LF read back as LF and the escaped ';' and ','
  // restored.
  EXPECT_EQ(eve.description, "Christmas Eve\nbuy a tree; lights, too");
  EXPECT_EQ(eve.trigger, "-P5D");

  // The summary is the first line that is not blank.
  const Event& quiet = events.find(DatedUid(kProfile, CDateTime(2027, 1, 2)))->second;
  EXPECT_EQ(quiet.summary, "Quiet day");
  EXPECT_EQ(quiet.description, "\nQuiet day");
  EXPECT_EQ(quiet.trigger, "");

  // Annual notes repeat yearly from the first year exported; 29 February
  // from the first leap year, so that it falls in leap years only.
  // A flag of one year is an alarm at that year's midnight five days
  // before, on the yearly event: no second event for that occurrence.
  ASSERT_EQ(events.count(AnnualUid(kProfile, 3, 14)), 1u);
  const Event& birthday = events.find(AnnualUid(kProfile, 3, 14))->second;
  EXPECT_TRUE(birthday.yearly);
  EXPECT_FALSE(birthday.once);
  EXPECT_EQ(Date(birthday.start), "20260314");
  // The remind flag's relative alarm comes first, then the absolute one for 2027: 14 March less
  // five days, at local midnight.
  EXPECT_EQ(birthday.trigger, "-P5D,20270308T230000Z");
  const Event& ben = events.find(AnnualUid(kProfile, 5, 1))->second;
  // Two reminder years give two absolute alarms on one yearly event, with no relative one since
  // this note has no flag.
  EXPECT_EQ(ben.trigger, "20270425T220000Z,20280425T220000Z");

  const Event& leap = events.find(AnnualUid(kProfile, 2, 29))->second;
  EXPECT_TRUE(leap.yearly);
  // From first year 2026, the first leap year is 2028.
  EXPECT_EQ(Date(leap.start), "20280229");
}

TEST(ICalExport, LinesAreFoldedAt75OctetsBetweenCharacters) {
  ICalExport notes;
  std::string text;
  // Forty copies of text with one-, two- and three-byte UTF-8 characters and a tab force many
  // folds; a fold that falls inside a character would show in ValidUtf8 below.
  for (int i = 0; i < 40; ++i) text += "Grüße, 東京 und Zürich —\t";
  text += "Ende";  // libical's reader drops blanks at the end of a value
  notes.dated.push_back({CDateTime(2026, 6, 1), text, true});
  const std::string file = WriteICalendar(notes, kProfile, "-//Test//EN", 1797120000);

  size_t lines = 0, folds = 0;
  // Splits the file only on CR LF; each physical line must be at most 75 octets without its CR LF
  // and hold no bare LF.
  for (size_t pos = 0; pos < file.size(); ++lines) {
    const size_t end = file.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
    const std::string line = file.substr(pos, end - pos);
    EXPECT_LE(line.size(), 75u) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(ValidUtf8(line), line) << "a character split by a fold: " << line;
    // A line that begins with a space continues the line before it.
    if (line.starts_with(" ")) ++folds;
    pos = end + 2;
  }
  EXPECT_GT(folds, 20u);
  const auto events = ReadBack(file);
  ASSERT_EQ(events.size(), 1u);
  // Unfolding must give back the text byte for byte, tabs and all.
  EXPECT_EQ(events.begin()->second.description, text);
}

TEST(ICalExport, TextsStayUtf8WhateverTheLocale) {
  // Escaping and line breaks.
  EXPECT_EQ(NoteToICalText("a\r\nb\rc\nd\te"), "a\nb\nc\nd\te");
  // Control characters other than tab become U+FFFD, the three bytes EF BF BD.
  EXPECT_EQ(NoteToICalText("bell\x07 esc\x1B del\x7F"),
            "bell\xEF\xBF\xBD esc\xEF\xBF\xBD del\xEF\xBF\xBD");
  // Each LF becomes CR LF, and an existing CR LF does not gain a second CR.
  EXPECT_EQ(ICalTextToNote("a\nb\r\nc"), "a\r\nb\r\nc");

  TempDir dir;
  // An empty path means the Latin-1 locale could not be built, and the rest of the test is
  // skipped.
  const std::string latin1 = CompileLocale(dir.path(), "de_DE", "ISO-8859-1");
  if (latin1.empty()) GTEST_SKIP() << "localedef is missing";
  // The two conversions run under the Latin-1 locale; the UTF-8 bytes must come out unchanged and
  // not be recoded to Latin-1.
  setenv("LC_ALL", latin1.c_str(), 1);
  const std::string out = NoteToICalText("Caf\xC3\xA9\r\nM\xC3\xBCller \xE2\x82\xAC");
  // The trailing 0xFF is not valid UTF-8 and comes back as U+FFFD.
  const std::string back = ICalTextToNote("Caf\xC3\xA9\nM\xC3\xBCller \xE2\x82\xAC \xFF");
  unsetenv("LC_ALL");
  EXPECT_EQ(out, "Caf\xC3\xA9\nM\xC3\xBCller \xE2\x82\xAC");
  EXPECT_EQ(back, "Caf\xC3\xA9\r\nM\xC3\xBCller \xE2\x82\xAC \xEF\xBF\xBD");
}

TEST(ICalExport, UidsAreStablePerCalendarDateAndKind) {
  const std::string dated = DatedUid(kProfile, CDateTime(2026, 12, 24));
  // Dated UIDs hold the profile, the date as YYYYMMDD and the kind.
  EXPECT_EQ(dated, std::string(kProfile) + "-20261224-dated@lumen-almanac.example");
  EXPECT_EQ(DatedUid(kProfile, CDateTime(2026, 12, 24)), dated);
  // Annual UIDs hold only month and day, so one note keeps its UID in every year.
  EXPECT_EQ(AnnualUid(kProfile, 12, 24),
            std::string(kProfile) + "-1224-annual@lumen-almanac.example");
  // A UID changes with the profile and with the year.
  EXPECT_NE(DatedUid("another", CDateTime(2026, 12, 24)), dated);
  EXPECT_NE(DatedUid(kProfile, CDateTime(2027, 12, 24)), dated);
}

TEST(ICalExport, TakesTheDaysInRangeAndTheFlagsOfAnnualOnlyDays) {
  CUseNote dated, annual;
  // Selects the day, then sets its text and flag; a flag of 1 marks the day for a reminder.
  auto set = [](CUseNote& notes, const CDateTime& d, const std::string& text, int flag) {
    notes.SetDate(d);
    notes.SetDayText(text);
    notes.SetDayValue(flag);
  };
  set(dated, CDateTime(2026, 1, 31), "too early", 0);
  set(dated, CDateTime(2026, 2, 1), "first", 1);
  set(dated, CDateTime(2026, 2, 2), "", 1);  // flagged, no notes at all: nothing
  set(dated, CDateTime(2026, 2, 3), "", 1);  // flagged, annual notes only
  set(annual, CDateTime(2026, 2, 3), "Bea's birthday", 1);
  set(dated, CDateTime(2026, 2, 4), " \r\n ", 0);  // blank
  set(dated, CDateTime(2026, 2, 28), "last", 0);
  set(dated, CDateTime(2026, 3, 1), "too late", 0);

  ICalExport notes;
  // Takes dated notes in the range that are not blank, keeping their flags. A flagged day with an
  // annual note but no dated text becomes an annual reminder; a flagged day with neither gives
  // nothing.
  AddYearNotes(notes, 2026, dated, annual, CDateTime(2026, 2, 1), CDateTime(2026, 2, 28));
  // The annual notes are taken without regard to the range.
  AddAnnualNotes(notes, annual);
  ASSERT_EQ(notes.dated.size(), 2u);
  EXPECT_EQ(notes.dated[0].text, "first");
  EXPECT_TRUE(notes.dated[0].remind);
  EXPECT_EQ(notes.dated[1].text, "last");
  EXPECT_FALSE(notes.dated[1].remind);
  ASSERT_EQ(notes.annualReminders.size(), 1u);
  // Only 3 February qualifies: flagged, no dated text, an annual note on that day.
  EXPECT_EQ(notes.annualReminders[0], CDateTime(2026, 2, 3));
  ASSERT_EQ(notes.annual.size(), 1u);
  EXPECT_EQ(notes.annual[0].text, "Bea's birthday");
}

TEST(NoteLines, AnImportedLineIsAddedOnceOnALineOfItsOwn) {
  using R = NoteLines::Result;
  // Max is the longest allowed text in bytes, 100 unless a case sets it. A line is present only
  // when it matches whole lines of the day in order; otherwise it is added after a CR LF, unless
  // the day is empty or already ends in one. An empty line counts as present. With max 10, "12345"
  // plus CR LF plus "678" is exactly 10 bytes and is added, while "6789" would make 11. The
  // presence check comes before the length check, so an over-long day still finds its line.
  struct Case {
    std::string day, line, result;
    R outcome;
    size_t max = 100;
  } cases[] = {
      {"", "Holiday", "Holiday", R::kAdded},
      {"Buy presents", "Holiday", "Buy presents\r\nHoliday", R::kAdded},
      {"Buy presents\r\n", "Holiday", "Buy presents\r\nHoliday", R::kAdded},
      {"Holiday", "Holiday", "Holiday", R::kPresent},
      {"Holiday\r\nBuy presents", "Holiday", "Holiday\r\nBuy presents", R::kPresent},
      {"a\r\nHoliday\r\nb", "Holiday", "a\r\nHoliday\r\nb", R::kPresent},
      {"a\r\nHoliday", "Holiday", "a\r\nHoliday", R::kPresent},
      {"Holidays", "Holiday", "Holidays\r\nHoliday", R::kAdded},  // whole lines only
      {"x\r\nTwo\r\nlines", "Two\r\nlines", "x\r\nTwo\r\nlines", R::kPresent},
      {"Two\r\nx\r\nlines", "Two\r\nlines", "Two\r\nx\r\nlines\r\nTwo\r\nlines", R::kAdded},
      {"x", "", "x", R::kPresent},
      // The longest text: to the byte, counting the line break added.
      {"12345", "678", "12345\r\n678", R::kAdded, 10},
      {"12345", "6789", "12345", R::kTooLong, 10},
      {"12345\r\n", "678", "12345\r\n678", R::kAdded, 10},
      {"12345678901", "12345678901", "12345678901", R::kPresent, 10},  // already longer
      {"12345678901", "2", "12345678901", R::kTooLong, 10},
  };
  // A fresh NoteLines per case; a failure prints the day and line it came from.
  for (const Case& c : cases) {
    NoteLines day(c.day);
    EXPECT_EQ(day.Append(c.line, c.max), c.outcome) << c.day << " + " << c.line;
    EXPECT_EQ(day.text(), c.result) << c.day << " + " << c.line;
  }
  // Lines added are known as lines of the day at once.
  NoteLines day("a");
  EXPECT_EQ(day.Append("b\r\nc", 100), NoteLines::Result::kAdded);
  EXPECT_EQ(day.Append("c", 100), NoteLines::Result::kPresent);
  EXPECT_EQ(day.Append("a\r\nb", 100), NoteLines::Result::kPresent);
  EXPECT_EQ(day.text(), "a\r\nb\r\nc");
}

}  // namespace
