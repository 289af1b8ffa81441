// The notes as an iCalendar file (RFC 5545): dated notes as all-day events,
// annual notes as yearly all-day events, the remind flag as an alarm five
// days before.
#pragma once

#include "orrery/notes/use_note.h"
#include "platform/datetime.h"

#include <ctime>
#include <string>
#include <vector>

struct ICalExport {
  struct Dated {
    CDateTime date;
    std::string text;  // UTF-8, CR LF
    bool remind = false;
  };
  struct Annual {
    int month = 1;
    int day = 1;
    std::string text;
    bool remind = false;
  };
  std::vector<Dated> dated;
  std::vector<Annual> annual;
  // Days flagged in their year that have annual notes only: the reminder
  // belongs to that year's occurrence of the annual note.
  std::vector<CDateTime> annualReminders;
  // The annual events start on their day in this year (29 February in the
  // first leap year from it).
  int firstYear = 2000;
};

// Adds the days of one year's dated notes between from and to (both
// included) to notes, with the days flagged that have annual notes only.
void AddYearNotes(ICalExport& notes, int year, const CUseNote& dated, const CUseNote& annual,
                  const CDateTime& from, const CDateTime& to);
// Adds the annual notes.
void AddAnnualNotes(ICalExport& notes, const CUseNote& annual);

// The UIDs: stable for one profile, a date and a kind.
std::string DatedUid(const std::string& profileId, const CDateTime& date);
std::string AnnualUid(const std::string& profileId, int month, int day);

// The iCalendar file, lines folded at 75 octets and ended with CR LF.
// stamp is the DTSTAMP of every event.
std::string WriteICalendar(const ICalExport& notes, const std::string& profileId,
                           const std::string& product, std::time_t stamp);
