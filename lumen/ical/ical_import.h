// What an iCalendar file (RFC 5545) holds that the notes can take: all-day
// events as dated notes, yearly all-day events as annual notes, timed events
// as a line "HH:MM summary" in local time; everything else listed as
// skipped.
#pragma once

#include "platform/datetime.h"

#include <string>
#include <vector>

struct ICalImport {
  struct Line {
    bool annual = false;
    // The day; an annual line's month and day lie in a leap year.
    CDateTime date;
    std::string text;  // the user's charset, CR LF
  };
  // The remind flag of a day, of one kind.
  struct Flag {
    bool annual = false;
    CDateTime date;
  };
  struct Skipped {
    std::string summary;  // UTF-8, as the file has it
    std::string when;     // its start, as written ("2026-12-14 10:00")
    std::string reason;   // "repeats weekly"
  };
  std::vector<Line> lines;
  std::vector<Flag> flags;
  std::vector<Skipped> skipped;
};

// The year an annual line's date lies in.
constexpr int kAnnualYear = 2000;

// Reads the events of an iCalendar text. A timed event's local time is the
// C library's (TZ). False with error set when data is no iCalendar text.
//
// The text of an all-day event is its description when that begins with
// the summary (a note's whole text), else the summary. An alarm at least a
// day before the start is the remind flag. A changed occurrence of a yearly
// event (RECURRENCE-ID) that keeps its day and text gives only its alarm,
// as the remind flag of that day's dated notes.
bool ReadICalendar(const std::string& data, ICalImport* out, std::string* error);
