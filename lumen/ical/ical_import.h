// What an iCalendar file (RFC 5545) holds that the notes can take: all-day
// events as dated notes, events that repeat every year on their day as
// annual notes, timed events as a line "HH:MM-HH:MM summary" in local time,
// other repeating events as their occurrences within a window of days;
// everything else listed as skipped.
#pragma once

#include "platform/datetime.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

struct ICalImport {
  struct Line {
    bool annual = false;
    // The day; an annual line's month and day lie in a leap year.
    CDateTime date;
    std::string text;           // UTF-8, CR LF
    size_t event = 0;           // the event's number in the file, from 0
    std::string summary, when;  // the event's, as in Skipped
    // Which event and occurrence gave the line: its UID ("" without one)
    // and, for an occurrence of an expanded series, the instant (or for
    // dates and floating times the wall time) it has in its series, in
    // seconds from 1970; "" for any other event.
    std::string uid, occurrence;
  };
  // The remind flag of a day, of one kind.
  struct Flag {
    bool annual = false;
    CDateTime date;
    size_t event = 0;
  };
  struct Skipped {
    std::string summary;  // UTF-8, as the file has it
    std::string when;     // its start, as written ("2026-12-14 10:00")
    std::string reason;   // "is a to-do"
    bool event = true;    // else a to-do, a journal entry, ...
  };
  // A repeating event expanded into dated lines.
  struct Series {
    std::string summary, when;  // as in Skipped
    size_t occurrences = 0;     // within the window
  };
  std::vector<Line> lines;
  std::vector<Flag> flags;
  std::vector<Skipped> skipped;
  std::vector<Series> series;
  std::set<std::string> uids;  // of every event of the file
};

// The days, both included, over which repeating events are expanded.
struct ICalWindow {
  CDateTime from, to;
};
// From today to the same day twelve months ahead.
ICalWindow DefaultICalWindow();

// The most the import reads of a file, so that any file is read or refused
// within seconds and a few hundred megabytes (a calendar of tens of
// thousands of events lies well within them).
constexpr size_t kICalMaxFileBytes = 32u << 20;
constexpr size_t kICalMaxContentLines = 1000000;
constexpr size_t kICalMaxLineBytes = 1u << 20;  // one content line, its folds joined
constexpr size_t kICalMaxComponents = 200000;   // events, alarms, time zones, ...
constexpr size_t kICalMaxRules = 20000;         // RRULE and EXRULE lines
// A time zone the file defines is read when its rules repeat yearly; of all
// its zones together, at most this many rules and changes of offset.
constexpr size_t kICalMaxZoneRules = 32;
constexpr size_t kICalMaxZoneChanges = 100000;
// A repeating event gives at most this many occurrences (lines of a day)
// within the window, else it is skipped with the limit named; those of a
// file at most the second; the repeat rules of a file take at most the
// third number of steps.
constexpr size_t kICalMaxSeriesOccurrences = 5000;
constexpr size_t kICalMaxOccurrences = 100000;
constexpr size_t kICalMaxRecurrenceSteps = 1000000;

// The year an annual line's date lies in.
constexpr int kAnnualYear = 2000;

// Reads the events of an iCalendar text. A timed event's local time is the
// C library's (TZ). False with error set when data is no iCalendar text or
// passes one of the limits above (the error names it).
//
// A TZID names a time zone the file defines, a zone of the system's zone
// database ("Europe/Berlin") or a Windows zone ("W. Europe Standard
// Time"); it is never opened as a path. An event in any other zone, or in
// a zone defined by other than yearly rules, is skipped.
//
// The text of an all-day event is its description when that begins with
// the summary (a note's whole text), else the summary; LOCATION and
// DESCRIPTION follow as indented lines. An alarm at least 12 hours before
// the start is the remind flag. A changed occurrence of a yearly event
// (RECURRENCE-ID) that keeps its day and text gives only its alarm, as the
// remind flag of that day's dated notes; one of an expanded series takes
// the place of its occurrence, or cancels it. A local time in a gap of its
// zone (spring forward) is read with the offset before the gap.
bool ReadICalendar(const std::string& data, ICalImport* out, std::string* error,
                   const ICalWindow& window = DefaultICalWindow());
